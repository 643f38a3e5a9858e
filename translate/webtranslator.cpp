// The translator object and the frame every engine's flow shares: the two flows, request
// and parse steps over chunks of text, the joining of chunk results, the reset that ends a
// flow on error, the JSON export and the service addresses.

#include "translate/webtranslator.h"

#include "core/servicelimits.h"

#include <QFinalState>
#include <QJsonArray>
#include <QJsonObject>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QState>
#include <QStateMachine>
#include <QUuid>

namespace {
constexpr char kTextProperty[] = "Text";

QUrl defaultEndpointBase(WebTranslator::Endpoint endpoint)
{
    switch (endpoint) {
    case WebTranslator::GoogleWeb:
        return QUrl(QStringLiteral("https://translate.googleapis.com"));
    case WebTranslator::YandexTranslate:
        return QUrl(QStringLiteral("https://translate.yandex.net"));
    case WebTranslator::YandexDictionary:
        return QUrl(QStringLiteral("https://dictionary.yandex.net"));
    case WebTranslator::YandexSpeech:
        return QUrl(QStringLiteral("https://tts.voicetech.yandex.net"));
    case WebTranslator::BingWeb:
        break;
    }
    return QUrl(QStringLiteral("https://www.bing.com"));
}

// The bases tests point at their own server; an empty entry stands for the default.
QMap<WebTranslator::Endpoint, QUrl> &endpointOverrides()
{
    static QMap<WebTranslator::Endpoint, QUrl> overrides;
    return overrides;
}

template<typename Record>
QJsonObject recordsToJson(const QMap<QString, QVector<Record>> &records)
{
    QJsonObject object;
    for (auto it = records.constBegin(); it != records.constEnd(); ++it) {
        QJsonArray array;
        for (const Record &record : it.value())
            array.append(record.toJson());
        object.insert(it.key(), array);
    }
    return object;
}
} // namespace

QByteArray WebTranslator::s_yandexUcid = QUuid::createUuid().toRfc4122().toHex();
QByteArray WebTranslator::s_bingKey;
QByteArray WebTranslator::s_bingToken;
QString WebTranslator::s_bingIg;
QString WebTranslator::s_bingIid;

WebTranslator::WebTranslator(QObject *parent)
    : QObject(parent)
    , stateMachine(new QStateMachine(this))
    , networkManager(new QNetworkAccessManager(this))
    , retiredStates(new QObject(this))
{
    // A flow ends either by reaching its final state or by resetData stopping it on error.
    connect(stateMachine, &QStateMachine::finished, this, &WebTranslator::finished);
    connect(stateMachine, &QStateMachine::stopped, this, &WebTranslator::finished);
    connect(stateMachine, &QStateMachine::started, this, &WebTranslator::releaseRetiredStates);
}

WebTranslator::~WebTranslator() = default;

void WebTranslator::translate(const QString &text, Engine engine, Language translationLang,
                              Language sourceLang, Language uiLang)
{
    abort();
    resetData(NoFailure, QString());
    onlyDetectLanguage = false;
    m_source = text;
    this->sourceLang = sourceLang;
    this->translationLang = translationLang == Auto ? language(QLocale()) : translationLang;
    this->uiLang = uiLang == Auto ? language(QLocale()) : uiLang;

    if (!isSupportTranslation(engine, this->sourceLang)) {
        rejectArguments(tr("Selected source language %1 is not supported for %2")
                            .arg(languageName(this->sourceLang), engineName(engine)));
        return;
    }
    if (!isSupportTranslation(engine, this->translationLang)) {
        rejectArguments(tr("Selected translation language %1 is not supported for %2")
                            .arg(languageName(this->translationLang), engineName(engine)));
        return;
    }
    if (!isSupportTranslation(engine, this->uiLang)) {
        rejectArguments(tr("Selected ui language %1 is not supported for %2")
                            .arg(languageName(this->uiLang), engineName(engine)));
        return;
    }
    if (buildStateMachine(engine))
        stateMachine->start();
}

void WebTranslator::detectLanguage(const QString &text, Engine engine)
{
    abort();
    resetData(NoFailure, QString());
    onlyDetectLanguage = true;
    m_source = text;
    sourceLang = Auto;
    translationLang = English;
    uiLang = language(QLocale());
    if (buildDetectStateMachine(engine))
        stateMachine->start();
}

// An engine without a URL, or a value that names no engine, rejects the flow here, so that
// it never ends as a success with no result.
bool WebTranslator::buildStateMachine(Engine engine)
{
    if (!checkEngineUrl(engine))
        return false;
    switch (engine) {
    case Google:
        buildGoogleStateMachine();
        return true;
    case Yandex:
        buildYandexStateMachine();
        return true;
    case Bing:
        buildBingStateMachine();
        return true;
    case LibreTranslate:
        buildLibreStateMachine();
        return true;
    case Lingva:
        buildLingvaStateMachine();
        return true;
    default:
        break;
    }
    rejectArguments(tr("%1 is not available").arg(engineName(engine)));
    return false;
}

bool WebTranslator::buildDetectStateMachine(Engine engine)
{
    if (!checkEngineUrl(engine))
        return false;
    switch (engine) {
    case Google:
        buildGoogleDetectStateMachine();
        return true;
    case Yandex:
        buildYandexDetectStateMachine();
        return true;
    case Bing:
        buildBingDetectStateMachine();
        return true;
    case LibreTranslate:
        buildLibreDetectStateMachine();
        return true;
    case Lingva:
        buildLingvaDetectStateMachine();
        return true;
    default:
        break;
    }
    rejectArguments(tr("%1 is not available").arg(engineName(engine)));
    return false;
}

bool WebTranslator::checkEngineUrl(Engine engine)
{
    const bool missing =
        (engine == LibreTranslate && libreUrl.isEmpty()) || (engine == Lingva && lingvaUrl.isEmpty());
    if (missing)
        rejectArguments(tr("%1 URL can't be empty.").arg(engineName(engine)));
    return !missing;
}

void WebTranslator::abort()
{
    if (currentReply)
        currentReply->abort();
}

bool WebTranslator::isRunning() const
{
    return stateMachine->isRunning();
}

void WebTranslator::setRequestTimings(const ServiceRequest::Timings &timings)
{
    requestTiming = timings[ServiceRequest::Kind::Translation];
}

QJsonDocument WebTranslator::toJson() const
{
    const QJsonObject root {{QStringLiteral("examples"), recordsToJson(m_examples)},
                            {QStringLiteral("source"), m_source},
                            {QStringLiteral("sourceTranscription"), m_sourceTranscription},
                            {QStringLiteral("sourceTranslit"), m_sourceTranslit},
                            {QStringLiteral("translation"), m_translation},
                            {QStringLiteral("translationOptions"), recordsToJson(m_translationOptions)},
                            {QStringLiteral("translationTranslit"), m_translationTranslit}};
    return QJsonDocument(root);
}

void WebTranslator::setEngineUrl(Engine engine, const QString &url)
{
    if (engine == LibreTranslate)
        libreUrl = url;
    else if (engine == Lingva)
        lingvaUrl = url;
}

void WebTranslator::setEngineApiKey(Engine engine, const QByteArray &apiKey)
{
    if (engine == LibreTranslate)
        libreApiKey = apiKey;
}

int WebTranslator::getSplitIndex(const QString &text, int limit)
{
    // A limit below 1 would cut nothing and never get through the text.
    limit = qMax(1, limit);
    if (limit > text.size())
        return limit;
    const int from = limit - 1;
    // A sentence end anywhere before the limit beats a nearer word break.
    int found = text.lastIndexOf(QLatin1String(". "), from);
    if (found < 0)
        found = text.lastIndexOf(QLatin1Char(' '), from);
    if (found < 0)
        found = text.lastIndexOf(QLatin1Char('\n'), from);
    if (found < 0)
        found = text.lastIndexOf(QChar(0x00A0), from);
    if (found >= 0)
        return found + 1;
    // A hard cut between the two halves of a surrogate pair would turn both into U+FFFD on
    // the way to UTF-8: the pair goes with the next chunk.
    if (limit > 1 && text.at(limit - 1).isHighSurrogate())
        return limit - 1;
    return limit;
}

bool WebTranslator::isContainsSpace(const QString &text)
{
    for (const QChar character : text) {
        if (character.isSpace())
            return true;
    }
    return false;
}

void WebTranslator::addSpaceBetweenParts(QString &text)
{
    if (!text.isEmpty() && !text.back().isSpace())
        text.append(QLatin1Char(' '));
}

void WebTranslator::setEndpointBase(Endpoint endpoint, const QUrl &base)
{
    if (base.isEmpty()) {
        endpointOverrides().remove(endpoint);
        return;
    }
    QUrl origin;
    origin.setScheme(base.scheme());
    origin.setHost(base.host());
    origin.setPort(base.port());
    endpointOverrides().insert(endpoint, origin);
}

QUrl WebTranslator::endpointBase(Endpoint endpoint)
{
    return endpointOverrides().value(endpoint, defaultEndpointBase(endpoint));
}

QState *WebTranslator::buildTopState()
{
    auto *top = new QState(stateMachine);
    auto *end = new QFinalState(stateMachine);
    top->addTransition(top, &QState::finished, end);
    stateMachine->setInitialState(top);
    return top;
}

void WebTranslator::buildNetworkRequestState(QState *parent, StepSlot request, StepSlot parse,
                                             const QString &text)
{
    auto *requesting = new QState(parent);
    auto *parsing = new QState(parent);
    auto *done = new QFinalState(parent);
    parent->setInitialState(requesting);
    // Only one request of the translator is in flight at a time, so the reply that ends is
    // this step's.
    requesting->addTransition(this, &WebTranslator::replyArrived, parsing);
    parsing->addTransition(done);
    requesting->setProperty(kTextProperty, text);
    connect(requesting, &QState::entered, this, request);
    connect(parsing, &QState::entered, this, parse);
}

void WebTranslator::buildSplitNetworkRequest(QState *parent, StepSlot request, StepSlot parse,
                                             const QString &text, int textLimit, ChunkCheck sendable)
{
    QString remaining = text;
    auto *current = new QState(parent);
    parent->setInitialState(current);
    while (!remaining.isEmpty()) {
        auto *next = new QState(parent);
        const int cut = getSplitIndex(remaining, textLimit);
        const QString chunk = remaining.left(cut);
        if (!sendable || sendable(chunk))
            buildNetworkRequestState(current, request, parse, chunk);
        else
            buildSkippedChunkState(current, chunk);
        current->addTransition(current, &QState::finished, next);
        remaining.remove(0, cut);
        current = next;
    }
    current->addTransition(new QFinalState(parent));
}

void WebTranslator::buildSkippedChunkState(QState *parent, const QString &text)
{
    parent->setProperty(kTextProperty, text);
    connect(parent, &QState::entered, this, &WebTranslator::skipGarbageText);
    buildEmptyState(parent);
}

void WebTranslator::skipGarbageText()
{
    m_translation += stepText();
}

void WebTranslator::buildEmptyState(QState *parent)
{
    parent->setInitialState(new QFinalState(parent));
}

void WebTranslator::chainSteps(const QList<QState *> &steps)
{
    stateMachine->setInitialState(steps.first());
    for (int i = 0; i + 1 < steps.size(); ++i)
        steps.at(i)->addTransition(steps.at(i), &QState::finished, steps.at(i + 1));
    steps.last()->addTransition(steps.last(), &QState::finished, new QFinalState(stateMachine));
}

void WebTranslator::skipRequest()
{
    // The chunk's state is already active and only gains a way out; its requesting state
    // leaves at once through the transition without a trigger.
    auto *requesting = qobject_cast<QState *>(sender());
    if (requesting && requesting->parentState())
        requesting->addTransition(new QFinalState(requesting->parentState()));
}

void WebTranslator::resetData(TranslationError error, const QString &errorString)
{
    m_error = error;
    m_errorString = errorString;
    m_translation.clear();
    m_translationTranslit.clear();
    m_sourceTranslit.clear();
    m_sourceTranscription.clear();
    m_translationOptions.clear();
    m_examples.clear();

    // Inside a parse step the machine still runs and stops only once the step returns, so
    // the states it is in must outlive this call. A machine that has stopped or finished
    // still holds pointers to the states it was last in and touches them when it starts
    // again: they leave the machine now and are deleted once it has started.
    const bool running = stateMachine->isRunning();
    stateMachine->stop();
    const QSet<QAbstractState *> last = stateMachine->configuration();
    const QList<QAbstractState *> states = stateMachine->findChildren<QAbstractState *>();
    for (QAbstractState *state : states) {
        if (!last.contains(state))
            state->deleteLater();
        else if (!running && state->parent() == stateMachine)
            state->setParent(retiredStates);
    }
}

void WebTranslator::releaseRetiredStates()
{
    for (QObject *state : retiredStates->children())
        state->deleteLater();
}

void WebTranslator::rejectArguments(const QString &message)
{
    resetData(BadArguments, message);
    emit finished();
}

QString WebTranslator::stepText() const
{
    return sender() ? sender()->property(kTextProperty).toString() : QString();
}

ServiceRequest *WebTranslator::newRequest(const QUrl &url)
{
    // A service that stays silent, drips or answers without end must still end the flow: the
    // change-log rendering waits for finished(). The reply is read as it arrives, never past
    // its cap.
    auto *request = new ServiceRequest(networkManager, url, ServiceLimits::kTranslationReply, this);
    request->setTiming(requestTiming);
    connect(request, &ServiceRequest::finished, this,
            [this, request](const ServiceReply &reply) { keepReply(request, reply); });
    return request;
}

ServiceRequest *WebTranslator::sendGet(const QUrl &url)
{
    ServiceRequest *request = newRequest(url);
    request->get();
    return request;
}

ServiceRequest *WebTranslator::postForm(const QUrl &url, const QByteArray &body, const QByteArray &userAgent)
{
    ServiceRequest *request = newRequest(url);
    request->setHeader("Content-Type", "application/x-www-form-urlencoded");
    if (!userAgent.isEmpty())
        request->setHeader("User-Agent", userAgent);
    request->post(body);
    return request;
}

void WebTranslator::keepReply(const ServiceRequest *request, const ServiceReply &reply)
{
    // The answer of a request that a newer one replaced is nobody's.
    if (request != currentReply)
        return;
    arrivedReply = ReplyContent();
    arrivedReply.error = reply.networkError;
    arrivedReply.errorString = reply.errorText;
    arrivedReply.status = reply.status;
    arrivedReply.body = reply.body;
    replyKept = true;
    emit replyArrived(QPrivateSignal());
}

QUrl WebTranslator::endpointUrl(Endpoint endpoint, const QString &path, const QString &query)
{
    QUrl url = endpointBase(endpoint);
    url.setPath(path);
    // Tolerant parsing keeps the %XX sequences as they were written.
    if (!query.isEmpty())
        url.setQuery(query);
    return url;
}

QString WebTranslator::encodedText(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

bool WebTranslator::failedTransfer(const ReplyContent &reply)
{
    if (reply.error == QNetworkReply::NoError)
        return false;
    resetData(TransportFailed, reply.errorString);
    return true;
}

bool WebTranslator::takeDetectedLanguage(Engine engine, const QString &code)
{
    const Language detected = language(engine, code);
    if (detected == NoLanguage) {
        resetData(UnreadableReply, tr("Error: Unable to parse autodetected language"));
        return false;
    }
    sourceLang = detected;
    return !onlyDetectLanguage;
}

WebTranslator::ReplyContent WebTranslator::takeReply()
{
    // The request has gone (it deletes itself once it has ended); its answer was kept.
    ReplyContent content;
    if (!replyKept) {
        content.error = QNetworkReply::UnknownNetworkError;
        return content;
    }
    replyKept = false;
    std::swap(content, arrivedReply);
    return content;
}

QString WebTranslator::engineName(Engine engine)
{
    return QString::fromLatin1(QMetaEnum::fromType<Engine>().valueToKey(engine));
}
