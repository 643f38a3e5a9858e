#pragma once

#include "translate/webtranslator.h"

#include <QStateMachine>

// Reaches into WebTranslator for tests and fuzz targets: replies read without the network,
// and the states a translator holds.
class WebTranslatorTestPeer
{
public:
    // The translator as a translation or detection flow over text leaves it before its
    // first reply is read.
    static void startFlow(WebTranslator &translator, const QString &text, WebTranslator::Language sourceLang,
                          bool detection)
    {
        translator.resetData(WebTranslator::NoFailure, QString());
        translator.m_source = text;
        translator.sourceLang = sourceLang;
        translator.translationLang = WebTranslator::English;
        translator.uiLang = WebTranslator::English;
        translator.onlyDetectLanguage = detection;
    }

    static void readGoogleReply(WebTranslator &translator, QNetworkReply::NetworkError error,
                                const QString &errorString, const QByteArray &body)
    {
        WebTranslator::ReplyContent reply;
        reply.error = error;
        reply.errorString = errorString;
        reply.status = error == QNetworkReply::NoError ? 200 : 0;
        reply.body = body;
        translator.readGoogleReply(reply);
    }

    // Every state object under the translator's machine, also those waiting for deletion.
    static int stateCount(const WebTranslator &translator)
    {
        return translator.stateMachine->findChildren<QAbstractState *>().size();
    }
};
