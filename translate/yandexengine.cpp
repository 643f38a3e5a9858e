// The Yandex engine: the translation of chunks of at most 150 characters by POST to the
// translate endpoint, the transliteration of the source and of the finished translation in
// chunks of 180, and for a single word a lookup at the dictionary endpoint.

#include "translate/webtranslator.h"
#include "translate/replyjson.h"

#include <QFinalState>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QState>
#include <QStateMachine>

namespace {
constexpr int kYandexTextLimit = 150;
constexpr int kYandexTranslitLimit = 180;
} // namespace

void WebTranslator::buildYandexStateMachine()
{
    auto *translation = new QState(stateMachine);
    buildSplitNetworkRequest(translation, &WebTranslator::requestYandexTranslate,
                             &WebTranslator::parseYandexTranslate, m_source, kYandexTextLimit);

    auto *sourceTranslit = new QState(stateMachine);
    if (m_sourceTranslitEnabled)
        buildSplitNetworkRequest(sourceTranslit, &WebTranslator::requestYandexSourceTranslit,
                                 &WebTranslator::parseYandexSourceTranslit, m_source, kYandexTranslitLimit);
    else
        buildEmptyState(sourceTranslit);

    // The translation is known only once the first two steps have run, so its chunks are cut
    // on the way into its step. Not by the step itself: Qt has chosen the initial states to
    // enter before a state's entered handler runs, and a compound state without one stops
    // the machine for good.
    auto *cutTranslation = new QState(stateMachine);
    auto *translationTranslit = new QState(stateMachine);
    if (m_translationTranslitEnabled)
        connect(cutTranslation, &QState::entered, this, [this, translationTranslit] {
            buildSplitNetworkRequest(translationTranslit, &WebTranslator::requestYandexTranslationTranslit,
                                     &WebTranslator::parseYandexTranslationTranslit, m_translation,
                                     kYandexTranslitLimit);
        });
    else
        buildEmptyState(translationTranslit);

    auto *dictionary = new QState(stateMachine);
    if (m_translationOptionsEnabled && !isContainsSpace(m_source))
        buildNetworkRequestState(dictionary, &WebTranslator::requestYandexDictionary,
                                 &WebTranslator::parseYandexDictionary, m_source);
    else
        buildEmptyState(dictionary);

    stateMachine->setInitialState(translation);
    translation->addTransition(translation, &QState::finished, sourceTranslit);
    sourceTranslit->addTransition(sourceTranslit, &QState::finished, cutTranslation);
    cutTranslation->addTransition(translationTranslit);
    translationTranslit->addTransition(translationTranslit, &QState::finished, dictionary);
    dictionary->addTransition(dictionary, &QState::finished, new QFinalState(stateMachine));
}

void WebTranslator::buildYandexDetectStateMachine()
{
    buildNetworkRequestState(buildTopState(), &WebTranslator::requestYandexTranslate,
                             &WebTranslator::parseYandexTranslate,
                             m_source.left(getSplitIndex(m_source, kYandexTextLimit)));
}

void WebTranslator::requestYandexTranslate()
{
    // Until a reply has named the source language, the service is asked to find it.
    QString languages = languageApiCode(Yandex, translationLang);
    if (sourceLang != Auto)
        languages.prepend(languageApiCode(Yandex, sourceLang) + QLatin1Char('-'));
    const QString query = QStringLiteral("ucid=%1&srv=android&text=%2&lang=%3")
                              .arg(QString::fromLatin1(s_yandexUcid), encodedText(stepText()), languages);
    currentReply = postForm(endpointUrl(YandexTranslate, QStringLiteral("/api/v1/tr.json/translate"), query),
                            QByteArray());
}

void WebTranslator::parseYandexTranslate()
{
    readYandexTranslateReply(takeReply());
}

void WebTranslator::readYandexTranslateReply(const ReplyContent &reply)
{
    // Above 200 lie the errors of the content, the protocol and the server, where the
    // service has answered, and its answer says why; below lie the network's own.
    if (reply.error > 200) {
        s_yandexUcid.clear();
        resetData(ServiceRefused,
                  QJsonDocument::fromJson(reply.body).object().value(QLatin1String("message")).toString());
        return;
    }
    if (failedTransfer(reply))
        return;

    const QJsonObject root = QJsonDocument::fromJson(reply.body).object();
    // The service names the pair it used, source first.
    const QString pair = root.value(QLatin1String("lang")).toString();
    if (sourceLang == Auto && !takeDetectedLanguage(Yandex, pair.section(QLatin1Char('-'), 0, 0)))
        return;
    addSpaceBetweenParts(m_translation);
    m_translation += root.value(QLatin1String("text")).toArray().at(0).toString();
}

void WebTranslator::requestYandexSourceTranslit()
{
    requestYandexTranslit(sourceLang);
}

void WebTranslator::parseYandexSourceTranslit()
{
    parseYandexTranslit(takeReply(), m_sourceTranslit);
}

void WebTranslator::requestYandexTranslationTranslit()
{
    requestYandexTranslit(translationLang);
}

void WebTranslator::parseYandexTranslationTranslit()
{
    parseYandexTranslit(takeReply(), m_translationTranslit);
}

void WebTranslator::requestYandexTranslit(Language language)
{
    if (!isSupportTranslit(Yandex, language)) {
        skipRequest();
        return;
    }
    const QString query =
        QStringLiteral("text=%1&lang=%2").arg(encodedText(stepText()), languageApiCode(Yandex, language));
    currentReply = sendGet(endpointUrl(YandexTranslate, QStringLiteral("/translit/translit"), query));
}

void WebTranslator::parseYandexTranslit(const ReplyContent &reply, QString &target)
{
    if (failedTransfer(reply))
        return;
    // The service answers with a JSON string: its quotes go, what lies between is taken as
    // it stands.
    const QByteArray inner = reply.body.size() >= 2 ? reply.body.mid(1, reply.body.size() - 2) : QByteArray();
    addSpaceBetweenParts(target);
    target += QString::fromUtf8(inner);
}

void WebTranslator::requestYandexDictionary()
{
    if (!isSupportDictionary(Yandex, sourceLang, translationLang)) {
        skipRequest();
        return;
    }
    const QString query =
        QStringLiteral("text=%1&ui=%2&dict=%3-%4")
            .arg(encodedText(stepText()), languageApiCode(Yandex, uiLang),
                 languageApiCode(Yandex, sourceLang), languageApiCode(Yandex, translationLang));
    currentReply = sendGet(endpointUrl(YandexDictionary, QStringLiteral("/dicservice.json/lookupMultiple"), query));
}

void WebTranslator::parseYandexDictionary()
{
    readYandexDictionaryReply(takeReply());
}

void WebTranslator::readYandexDictionaryReply(const ReplyContent &reply)
{
    if (failedTransfer(reply))
        return;
    const QString pair =
        languageApiCode(Yandex, sourceLang) + QLatin1Char('-') + languageApiCode(Yandex, translationLang);
    const QJsonArray entries = QJsonDocument::fromJson(reply.body)
                                   .object()
                                   .value(pair)
                                   .toObject()
                                   .value(QLatin1String("regular"))
                                   .toArray();
    if (m_sourceTranscriptionEnabled)
        m_sourceTranscription = entries.at(0).toObject().value(QLatin1String("ts")).toString();

    for (const QJsonValue &entryValue : entries) {
        const QJsonObject entry = entryValue.toObject();
        const QString partOfSpeech =
            entry.value(QLatin1String("pos")).toObject().value(QLatin1String("text")).toString();
        for (const QJsonValue &value : entry.value(QLatin1String("tr")).toArray()) {
            const QJsonObject translation = value.toObject();
            m_translationOptions[partOfSpeech].append(
                {translation.value(QLatin1String("text")).toString(),
                 translation.value(QLatin1String("gen")).toObject().value(QLatin1String("text")).toString(),
                 ReplyJson::membersOf(translation.value(QLatin1String("mean")).toArray(),
                                      QStringLiteral("text"))});
            if (!m_examplesEnabled || !translation.contains(QLatin1String("ex")))
                continue;
            for (const QJsonValue &exampleValue : translation.value(QLatin1String("ex")).toArray()) {
                const QJsonObject example = exampleValue.toObject();
                m_examples[partOfSpeech].append({example.value(QLatin1String("text")).toString(),
                                                 example.value(QLatin1String("tr"))
                                                     .toArray()
                                                     .at(0)
                                                     .toObject()
                                                     .value(QLatin1String("text"))
                                                     .toString()});
            }
        }
    }
}
