// The LibreTranslate engine, on the instance the caller names: the language of the whole
// text is asked first, in every translation, then the text goes in chunks of at most 120
// characters with the source language known.

#include "translate/webtranslator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QState>
#include <QStateMachine>

namespace {
constexpr int kLibreTextLimit = 120;
} // namespace

void WebTranslator::buildLibreStateMachine()
{
    // The detection goes first also for a named source, whose language it then leaves as
    // it is.
    auto *detection = new QState(stateMachine);
    buildNetworkRequestState(detection, &WebTranslator::requestLibreLangDetection,
                             &WebTranslator::parseLibreLangDetection, m_source);

    auto *translation = new QState(stateMachine);
    buildSplitNetworkRequest(translation, &WebTranslator::requestLibreTranslate,
                             &WebTranslator::parseLibreTranslate, m_source, kLibreTextLimit);

    chainSteps({detection, translation});
}

void WebTranslator::buildLibreDetectStateMachine()
{
    buildNetworkRequestState(buildTopState(), &WebTranslator::requestLibreLangDetection,
                             &WebTranslator::parseLibreLangDetection,
                             m_source.left(getSplitIndex(m_source, kLibreTextLimit)));
}

void WebTranslator::requestLibreLangDetection()
{
    const QByteArray body = "&q=" + encodedText(stepText()).toLatin1() + "&api_key=" + libreApiKey;
    currentReply = postForm(QUrl(libreUrl + QLatin1String("/detect")), body);
}

void WebTranslator::parseLibreLangDetection()
{
    readLibreLangDetectionReply(takeReply());
}

void WebTranslator::readLibreLangDetectionReply(const ReplyContent &reply)
{
    if (failedTransfer(reply))
        return;
    // The instance lists the languages it finds, the likeliest first.
    const QJsonObject likeliest = QJsonDocument::fromJson(reply.body).array().at(0).toObject();
    if (sourceLang == Auto)
        takeDetectedLanguage(LibreTranslate, likeliest.value(QLatin1String("language")).toString());
}

void WebTranslator::requestLibreTranslate()
{
    const QByteArray body = "&q=" + encodedText(stepText()).toLatin1()
        + "&source=" + languageApiCode(LibreTranslate, sourceLang).toUtf8()
        + "&target=" + languageApiCode(LibreTranslate, translationLang).toUtf8() + "&api_key=" + libreApiKey;
    currentReply = postForm(QUrl(libreUrl + QLatin1String("/translate")), body);
}

void WebTranslator::parseLibreTranslate()
{
    readLibreTranslateReply(takeReply());
}

void WebTranslator::readLibreTranslateReply(const ReplyContent &reply)
{
    if (failedTransfer(reply))
        return;
    addSpaceBetweenParts(m_translation);
    m_translation +=
        QJsonDocument::fromJson(reply.body).object().value(QLatin1String("translatedText")).toString();
}
