#pragma once

#include "translate/webtranslator.h"

#include <QPointer>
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

    // The reply readers of the engines, one for each kind of reply.
    enum class Reader {
        Google,
        YandexTranslate,
        YandexSourceTranslit,
        YandexTranslationTranslit,
        YandexDictionary,
        BingCredentials,
        BingTranslate,
        BingDictionary,
        LibreDetection,
        LibreTranslate,
        Lingva
    };
    static constexpr int kReaders = int(Reader::Lingva) + 1;

    // Reads one reply as the parse step of reader would, without the network.
    static void readReply(WebTranslator &translator, Reader reader, QNetworkReply::NetworkError error,
                          const QString &errorString, const QByteArray &body)
    {
        WebTranslator::ReplyContent reply;
        reply.error = error;
        reply.errorString = errorString;
        reply.status = error == QNetworkReply::NoError ? 200 : 0;
        reply.body = body;
        switch (reader) {
        case Reader::Google:
            translator.readGoogleReply(reply);
            break;
        case Reader::YandexTranslate:
            translator.readYandexTranslateReply(reply);
            break;
        case Reader::YandexSourceTranslit:
            translator.parseYandexTranslit(reply, translator.m_sourceTranslit);
            break;
        case Reader::YandexTranslationTranslit:
            translator.parseYandexTranslit(reply, translator.m_translationTranslit);
            break;
        case Reader::YandexDictionary:
            translator.readYandexDictionaryReply(reply);
            break;
        case Reader::BingCredentials:
            translator.readBingCredentialsReply(reply);
            break;
        case Reader::BingTranslate:
            translator.readBingTranslateReply(reply);
            break;
        case Reader::BingDictionary:
            translator.readBingDictionaryReply(reply);
            break;
        case Reader::LibreDetection:
            translator.readLibreLangDetectionReply(reply);
            break;
        case Reader::LibreTranslate:
            translator.readLibreTranslateReply(reply);
            break;
        case Reader::Lingva:
            translator.readLingvaReply(reply);
            break;
        }
    }

    // The states the machine was in last, also once it has stopped or finished.
    static QList<QPointer<QAbstractState>> lastStates(const WebTranslator &translator)
    {
        QList<QPointer<QAbstractState>> states;
        for (QAbstractState *state : translator.stateMachine->configuration())
            states.append(state);
        return states;
    }

    // Every state object under the translator's machine, also those waiting for deletion.
    static int stateCount(const WebTranslator &translator)
    {
        return translator.stateMachine->findChildren<QAbstractState *>().size();
    }
};
