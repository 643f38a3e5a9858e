// The Google engine: one GET of the translate web endpoint per chunk of at most 5000
// characters, and the reading of its reply, a JSON array of sentence entries, dictionary
// groups, the detected language and definition groups.

#include "translate/webtranslator.h"
#include "translate/replyjson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace {
constexpr int kGoogleTextLimit = 5000;
// Texts of this many characters or more get no dictionary material.
constexpr int kDictionaryTextLimit = 5000;

// Elements of the reply's top-level array.
constexpr int kSentences = 0;
constexpr int kDictionary = 1;
constexpr int kDetectedLanguage = 2;
constexpr int kDefinitions = 12;
} // namespace

void WebTranslator::buildGoogleStateMachine()
{
    buildSplitNetworkRequest(buildTopState(), &WebTranslator::requestGoogleTranslate,
                             &WebTranslator::parseGoogleTranslate, m_source, kGoogleTextLimit);
}

void WebTranslator::buildGoogleDetectStateMachine()
{
    buildNetworkRequestState(buildTopState(), &WebTranslator::requestGoogleTranslate,
                             &WebTranslator::parseGoogleTranslate,
                             m_source.left(getSplitIndex(m_source, kGoogleTextLimit)));
}

void WebTranslator::requestGoogleTranslate()
{
    // The codes are read now, not when the flow was built: once the first reply has named
    // the source language, the later chunks say it instead of "auto".
    const QString query =
        QStringLiteral("client=gtx&ie=UTF-8&oe=UTF-8&dt=bd&dt=ex&dt=ld&dt=md&dt=rw&dt=rm&dt=ss"
                       "&dt=t&dt=at&dt=qc&sl=%1&tl=%2&hl=%3&q=%4")
            .arg(languageApiCode(Google, sourceLang), languageApiCode(Google, translationLang),
                 languageApiCode(Google, uiLang), encodedText(stepText()));
    currentReply = sendGet(endpointUrl(GoogleWeb, QStringLiteral("/translate_a/single"), query));
}

void WebTranslator::parseGoogleTranslate()
{
    readGoogleReply(takeReply());
}

bool WebTranslator::answeredWithErrorStatus(const ReplyContent &reply)
{
    return reply.status >= 400 && reply.error >= QNetworkReply::ContentAccessDenied;
}

void WebTranslator::readGoogleReply(const ReplyContent &reply)
{
    // The endpoint answers a client it takes for a robot with 503 or with a web page.
    const QString refused =
        tr("Error: Engine systems have detected suspicious traffic from your computer network. "
           "Please try your request again later.");
    if (reply.error != QNetworkReply::NoError) {
        if (reply.error == QNetworkReply::ServiceUnavailableError)
            resetData(ServiceRefused, refused);
        else if (answeredWithErrorStatus(reply))
            // The endpoint is there and said no to this request (a text too long for its
            // address, too many requests, a fault of its own): the next request may well pass.
            resetData(ServiceRefused, reply.errorString);
        else
            resetData(TransportFailed, reply.errorString);
        return;
    }
    if (reply.body.startsWith('<')) {
        resetData(ServiceRefused, refused);
        return;
    }

    const QJsonArray root = QJsonDocument::fromJson(reply.body).array();
    if (sourceLang == Auto && !takeDetectedLanguage(Google, root.at(kDetectedLanguage).toString()))
        return;

    addSpaceBetweenParts(m_translation);
    addSpaceBetweenParts(m_translationTranslit);
    addSpaceBetweenParts(m_sourceTranslit);
    for (const QJsonValue &value : root.at(kSentences).toArray()) {
        const QJsonArray sentence = value.toArray();
        m_translation += sentence.at(0).toString();
        if (m_translationTranslitEnabled)
            m_translationTranslit += sentence.at(2).toString();
        if (m_sourceTranslitEnabled)
            m_sourceTranslit += sentence.at(3).toString();
    }

    if (m_source.size() >= kDictionaryTextLimit)
        return;
    if (m_translationOptionsEnabled) {
        for (const QJsonValue &value : root.at(kDictionary).toArray()) {
            const QJsonArray group = value.toArray();
            const QString partOfSpeech = group.at(0).toString();
            for (const QJsonValue &entryValue : group.at(2).toArray()) {
                const QJsonArray entry = entryValue.toArray();
                m_translationOptions[partOfSpeech].append({entry.at(0).toString(), entry.at(4).toString(),
                                                           ReplyJson::stringsOf(entry.at(1).toArray())});
            }
        }
    }
    if (m_examplesEnabled) {
        for (const QJsonValue &value : root.at(kDefinitions).toArray()) {
            const QJsonArray group = value.toArray();
            const QString partOfSpeech = group.at(0).toString();
            for (const QJsonValue &entryValue : group.at(1).toArray()) {
                const QJsonArray entry = entryValue.toArray();
                m_examples[partOfSpeech].append({entry.at(2).toString(), entry.at(0).toString()});
            }
        }
    }
}
