// The Bing engine, reached through the web version of its translator: the page, loaded on
// first use, gives the credentials that every later request of the process sends back; the
// translation goes in chunks of at most 502 characters, and a single word gets a lookup.

#include "translate/webtranslator.h"
#include "translate/replyjson.h"

#include <QCoreApplication>
#include <QFinalState>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QState>
#include <QStateMachine>

namespace {
constexpr int kBingTextLimit = 502;

// The bytes of page between the end of marker and the next double quote; false when either
// is missing.
bool quotedAfter(const QByteArray &page, const QByteArray &marker, QByteArray *value)
{
    const int markerAt = page.indexOf(marker);
    if (markerAt < 0)
        return false;
    const int start = markerAt + marker.size();
    const int end = page.indexOf('"', start);
    if (end < 0)
        return false;
    *value = page.mid(start, end - start);
    return true;
}
} // namespace

QState *WebTranslator::buildBingCredentialsStep()
{
    auto *credentials = new QState(stateMachine);
    if (s_bingKey.isEmpty() || s_bingToken.isEmpty())
        buildNetworkRequestState(credentials, &WebTranslator::requestBingCredentials,
                                 &WebTranslator::parseBingCredentials, QString());
    else
        buildEmptyState(credentials);
    return credentials;
}

void WebTranslator::buildBingStateMachine()
{
    QState *credentials = buildBingCredentialsStep();

    auto *translation = new QState(stateMachine);
    buildSplitNetworkRequest(translation, &WebTranslator::requestBingTranslate,
                             &WebTranslator::parseBingTranslate, m_source, kBingTextLimit);

    auto *dictionary = new QState(stateMachine);
    if (m_translationOptionsEnabled && !isContainsSpace(m_source))
        buildNetworkRequestState(dictionary, &WebTranslator::requestBingDictionary,
                                 &WebTranslator::parseBingDictionary, m_source);
    else
        buildEmptyState(dictionary);

    chainSteps({credentials, translation, dictionary});
}

void WebTranslator::buildBingDetectStateMachine()
{
    QState *credentials = buildBingCredentialsStep();

    auto *translation = new QState(stateMachine);
    buildNetworkRequestState(translation, &WebTranslator::requestBingTranslate,
                             &WebTranslator::parseBingTranslate,
                             m_source.left(getSplitIndex(m_source, kBingTextLimit)));

    chainSteps({credentials, translation});
}

void WebTranslator::requestBingCredentials()
{
    currentReply = sendGet(endpointUrl(BingWeb, QStringLiteral("/translator")));
}

void WebTranslator::parseBingCredentials()
{
    readBingCredentialsReply(takeReply());
}

// The values stand where the page's own script keeps them; each is kept as soon as it is
// found, and the page is loaded again only while the key or the token is missing.
void WebTranslator::readBingCredentialsReply(const ReplyContent &reply)
{
    if (failedTransfer(reply))
        return;
    const QByteArray &page = reply.body;
    const QByteArray marker = QByteArrayLiteral("var params_AbusePreventionHelper = [");
    const int markerAt = page.indexOf(marker);
    if (markerAt < 0) {
        resetData(UnreadableReply, tr("Error: Unable to find Bing credentials in web version."));
        return;
    }
    const int keyStart = markerAt + marker.size();
    const int comma = page.indexOf(',', keyStart);
    if (comma < 0) {
        resetData(UnreadableReply, tr("Error: Unable to extract Bing key from web version."));
        return;
    }
    s_bingKey = page.mid(keyStart, comma - keyStart);
    // The token is written in quotes after the comma.
    const int tokenStart = comma + 2;
    const int tokenEnd = tokenStart <= page.size() ? page.indexOf('"', tokenStart) : -1;
    if (tokenEnd < 0) {
        resetData(UnreadableReply, tr("Error: Unable to extract Bing token from web version."));
        return;
    }
    s_bingToken = page.mid(tokenStart, tokenEnd - tokenStart);

    QByteArray value;
    if (!quotedAfter(page, QByteArrayLiteral("IG:\""), &value)) {
        resetData(UnreadableReply,
                  tr("Error: Unable to extract additional Bing information from web version."));
        return;
    }
    s_bingIg = QString::fromUtf8(value);
    if (!quotedAfter(page, QByteArrayLiteral("data-iid=\""), &value)) {
        resetData(UnreadableReply,
                  tr("Error: Unable to extract additional Bing information from web version."));
        return;
    }
    s_bingIid = QString::fromUtf8(value);
}

void WebTranslator::requestBingTranslate()
{
    // The values go back as the page wrote them, and only to the site that wrote them.
    const QString query = QStringLiteral("IG=%1&IID=%2").arg(s_bingIg, s_bingIid);
    const QByteArray body = "&text=" + encodedText(stepText()).toLatin1()
        + "&fromLang=" + languageApiCode(Bing, sourceLang).toUtf8() + "&to="
        + languageApiCode(Bing, translationLang).toUtf8() + "&token=" + s_bingToken + "&key=" + s_bingKey;
    const QByteArray userAgent =
        (QCoreApplication::applicationName() + QLatin1Char('/') + QCoreApplication::applicationVersion())
            .toUtf8();
    currentReply = postForm(endpointUrl(BingWeb, QStringLiteral("/ttranslatev3"), query), body, userAgent);
}

void WebTranslator::parseBingTranslate()
{
    readBingTranslateReply(takeReply());
}

void WebTranslator::readBingTranslateReply(const ReplyContent &reply)
{
    if (failedTransfer(reply))
        return;
    const QJsonDocument document = QJsonDocument::fromJson(reply.body);
    // The service refuses under status 200, with an object in place of the result array.
    if (document.isObject() && document.object().contains(QLatin1String("statusCode"))) {
        const QString message = document.object().value(QLatin1String("errorMessage")).toString();
        resetData(ServiceRefused,
                  message.isEmpty() ? tr("Error: Bing return unhandled network error") : message);
        return;
    }

    const QJsonObject result = document.array().at(0).toObject();
    const QString detected = result.value(QLatin1String("detectedLanguage"))
                                 .toObject()
                                 .value(QLatin1String("language"))
                                 .toString();
    if (sourceLang == Auto && !takeDetectedLanguage(Bing, detected))
        return;
    // The transliteration comes with every translation, asked for or not.
    const QJsonObject translation = result.value(QLatin1String("translations")).toArray().at(0).toObject();
    addSpaceBetweenParts(m_translation);
    addSpaceBetweenParts(m_translationTranslit);
    m_translation += translation.value(QLatin1String("text")).toString();
    m_translationTranslit += translation.value(QLatin1String("transliteration"))
                                 .toObject()
                                 .value(QLatin1String("text"))
                                 .toString();
}

void WebTranslator::requestBingDictionary()
{
    if (!isSupportDictionary(Bing, sourceLang, translationLang)) {
        skipRequest();
        return;
    }
    const QByteArray body = "&text=" + encodedText(stepText()).toLatin1()
        + "&from=" + languageApiCode(Bing, sourceLang).toUtf8()
        + "&to=" + languageApiCode(Bing, translationLang).toUtf8();
    currentReply = postForm(endpointUrl(BingWeb, QStringLiteral("/tlookupv3")), body);
}

void WebTranslator::parseBingDictionary()
{
    readBingDictionaryReply(takeReply());
}

void WebTranslator::readBingDictionaryReply(const ReplyContent &reply)
{
    if (failedTransfer(reply))
        return;
    const QJsonObject result = QJsonDocument::fromJson(reply.body).array().at(0).toObject();
    for (const QJsonValue &value : result.value(QLatin1String("translations")).toArray()) {
        const QJsonObject translation = value.toObject();
        m_translationOptions[translation.value(QLatin1String("posTag")).toString().toLower()].append(
            {translation.value(QLatin1String("displayTarget")).toString().toLower(), QString(),
             ReplyJson::membersOf(translation.value(QLatin1String("backTranslations")).toArray(),
                                  QStringLiteral("displayText"))});
    }
}
