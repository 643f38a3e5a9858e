#pragma once

#include "translate/webtranslator.h"

#include <QList>
#include <QLocale>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>

// The addresses from which an engine's speech service returns a text spoken, one address
// per chunk of the text. Google and Yandex speak; the object checks the request, cuts the
// text and keeps the addresses, and downloads nothing itself.
//
// Addresses of successive calls accumulate, and an error stays until another replaces it:
// read error() right after the call that may have failed.
class WebTts : public QObject
{
    Q_OBJECT

public:
    enum Voice { NoVoice = -1, Zahar, Ermil, Jane, Oksana, Alyss, Omazh };
    Q_ENUM(Voice)

    enum Emotion { NoEmotion = -1, Neutral, Good, Evil };
    Q_ENUM(Emotion)

    enum TtsError { NoError, UnsupportedEngine, UnsupportedLanguage, UnsupportedVoice, UnsupportedEmotion };

    explicit WebTts(QObject *parent = nullptr);

    // Voice and emotion are for Yandex, which takes NoVoice as Zahar and NoEmotion as
    // Neutral; any other engine refuses them. On failure nothing is appended.
    void generateUrls(const QString &text, WebTranslator::Engine engine, WebTranslator::Language language,
                      Voice voice = NoVoice, Emotion emotion = NoEmotion);
    QList<QUrl> media() const { return mediaUrls; }

    // The country whose speech Google uses for a language, where it has several.
    QMap<WebTranslator::Language, QLocale::Country> regions() const { return regionMap; }
    void setRegions(const QMap<WebTranslator::Language, QLocale::Country> &regions) { regionMap = regions; }

    TtsError error() const { return errorCode; }
    QString errorString() const { return errorText; }

    // Empty for a value without a code.
    static QString voiceCode(Voice voice);
    static QString emotionCode(Emotion emotion);
    // NoVoice or NoEmotion for a code that none has.
    static Voice voice(const QString &voiceCode);
    static Emotion emotion(const QString &emotionCode);
    // The code of the language as spoken in the country; the language's Google code where
    // the pair has none.
    static QString regionCode(WebTranslator::Language language, QLocale::Country region);
    // (NoLanguage, AnyCountry) for a code that no pair has.
    static QPair<WebTranslator::Language, QLocale::Country> region(const QString &regionCode);
    static QMap<WebTranslator::Language, QList<QLocale::Country>> validRegions() { return s_validRegions; }

private:
    void setError(TtsError error, const QString &errorString);
    // Each records its error and gives an empty code when the engine refuses the value.
    QString languageApiCode(WebTranslator::Engine engine, WebTranslator::Language language);
    QString voiceApiCode(WebTranslator::Engine engine, Voice voice);
    QString emotionApiCode(WebTranslator::Engine engine, Emotion emotion);
    // One address per chunk of text, each chunk at most limit characters long; query makes
    // the query from the percent-encoded chunk.
    void appendUrls(const QString &text, int limit, WebTranslator::Endpoint endpoint, const QString &path,
                    const std::function<QString(const QString &)> &query);

    static const QMap<Voice, QString> s_voiceCodes;
    static const QMap<Emotion, QString> s_emotionCodes;
    static const QMap<QPair<WebTranslator::Language, QLocale::Country>, QString> s_regionCodes;
    static const QMap<WebTranslator::Language, QList<QLocale::Country>> s_validRegions;

    QMap<WebTranslator::Language, QLocale::Country> regionMap;
    QList<QUrl> mediaUrls;
    QString errorText;
    TtsError errorCode = NoError;
};
