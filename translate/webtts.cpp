/*
 * Turns a text into speech addresses for Yandex and Google, and records an error for the other
 * engines. generateUrls first resolves its arguments to the codes the service expects, an empty
 * code being the signal to stop, and then gives appendUrls a small function that builds one query.
 * appendUrls cuts and encodes the text and adds the addresses to the list that media() returns.
 * The constant tables behind the codes are read in both directions, by key for a code and by value
 * for the enumerator.
 */
#include "translate/webtts.h"

#include <QMetaEnum>

namespace {
// Both limits count characters before percent-encoding, so a query can be far longer than its
// chunk: a Cyrillic letter is one character but two UTF-8 bytes, written as six characters, so 200
// of them fill 1200.
constexpr int kYandexTextLimit = 1400;
constexpr int kGoogleTextLimit = 200;

// Works only for enums registered with Q_ENUM. A value without an enumerator gives an empty name.
template<typename Enum>
QString enumeratorName(Enum value)
{
    return QString::fromLatin1(QMetaEnum::fromType<Enum>().valueToKey(value));
}
} // namespace

using W = WebTranslator;

const QMap<WebTts::Voice, QString> WebTts::s_voiceCodes {
    {Zahar, QStringLiteral("zahar")},   {Ermil, QStringLiteral("ermil")}, {Jane, QStringLiteral("jane")},
    {Oksana, QStringLiteral("oksana")}, {Alyss, QStringLiteral("alyss")}, {Omazh, QStringLiteral("omazh")}};

const QMap<WebTts::Emotion, QString> WebTts::s_emotionCodes {
    {Neutral, QStringLiteral("neutral")}, {Good, QStringLiteral("good")}, {Evil, QStringLiteral("evil")}};

// Each code appears once, which keeps the reverse lookup in region() unambiguous.
const QMap<QPair<W::Language, QLocale::Country>, QString> WebTts::s_regionCodes {
    {{W::Bengali, QLocale::Bangladesh}, QStringLiteral("bn-BD")},
    {{W::Bengali, QLocale::India}, QStringLiteral("bn-IN")},
    {{W::SimplifiedChinese, QLocale::China}, QStringLiteral("cmn-Hans-CN")},
    {{W::English, QLocale::Australia}, QStringLiteral("en-AU")},
    {{W::English, QLocale::India}, QStringLiteral("en-IN")},
    {{W::English, QLocale::UnitedKingdom}, QStringLiteral("en-GB")},
    {{W::English, QLocale::UnitedStates}, QStringLiteral("en-US")},
    {{W::French, QLocale::Canada}, QStringLiteral("fr-CA")},
    {{W::French, QLocale::France}, QStringLiteral("fr-FR")},
    {{W::German, QLocale::Germany}, QStringLiteral("de-DE")},
    {{W::Portuguese, QLocale::Brazil}, QStringLiteral("pt-BR")},
    {{W::Spanish, QLocale::Spain}, QStringLiteral("es-ES")},
    {{W::Spanish, QLocale::UnitedStates}, QStringLiteral("es-US")},
    {{W::Tamil, QLocale::India}, QStringLiteral("ta-IN")}};

// Lists the same pairs as s_regionCodes and has to be kept in step with it: a country offered here
// without a code there would silently get the language's plain Google code.
const QMap<W::Language, QList<QLocale::Country>> WebTts::s_validRegions {
    {W::Bengali, {QLocale::Bangladesh, QLocale::India}},
    {W::SimplifiedChinese, {QLocale::China}},
    {W::English, {QLocale::Australia, QLocale::India, QLocale::UnitedKingdom, QLocale::UnitedStates}},
    {W::French, {QLocale::Canada, QLocale::France}},
    {W::German, {QLocale::Germany}},
    {W::Portuguese, {QLocale::Brazil}},
    {W::Spanish, {QLocale::Spain, QLocale::UnitedStates}},
    {W::Tamil, {QLocale::India}}};

WebTts::WebTts(QObject *parent)
    : QObject(parent)
{
}

void WebTts::generateUrls(const QString &text, WebTranslator::Engine engine, WebTranslator::Language language,
                          Voice voice, Emotion emotion)
{
    // An engine added to the enum needs a case here; without one the call would append nothing and
    // record no error.
    switch (engine) {
    case W::Yandex: {
        const QString languageCode = languageApiCode(engine, language);
        const QString speaker = voiceApiCode(engine, voice);
        const QString tone = emotionApiCode(engine, emotion);
        // Checked before the first address is built, so a refused call leaves the list as it was.
        if (languageCode.isEmpty() || speaker.isEmpty() || tone.isEmpty())
            return;
        appendUrls(text, kYandexTextLimit, W::YandexSpeech, QStringLiteral("/tts"),
                   [&](const QString &chunk) {
                       // All four values go in through one arg() call because the chunk holds
                       // percent signs. A comma is encoded as %2C, and with chained calls the next
                       // one would take its %2 for a place marker and put the language code there.
                       return QStringLiteral("text=%1&lang=%2&speaker=%3&emotion=%4&format=mp3")
                           .arg(chunk, languageCode, speaker, tone);
                   });
        return;
    }
    case W::Google: {
        // Voice is checked before emotion, so a call that gives both reports UnsupportedVoice.
        if (voice != NoVoice) {
            setError(UnsupportedVoice,
                     tr("Selected engine %1 does not support voice settings").arg(enumeratorName(engine)));
            return;
        }
        if (emotion != NoEmotion) {
            setError(UnsupportedEmotion,
                     tr("Selected engine %1 does not support emotion settings").arg(enumeratorName(engine)));
            return;
        }
        // A language Google does not translate has no code, and that alone is no error.
        const QString languageCode = languageApiCode(engine, language);
        if (languageCode.isEmpty())
            return;
        appendUrls(text, kGoogleTextLimit, W::GoogleWeb, QStringLiteral("/translate_tts"),
                   [&](const QString &chunk) {
                       return QStringLiteral("ie=UTF-8&client=gtx&tl=%1&q=%2").arg(languageCode, chunk);
                   });
        return;
    }
    case W::Bing:
    case W::LibreTranslate:
    case W::Lingva:
        setError(UnsupportedEngine, tr("%1 engine does not support TTS").arg(enumeratorName(engine)));
        return;
    }
}

QString WebTts::voiceCode(Voice voice)
{
    return s_voiceCodes.value(voice);
}

QString WebTts::emotionCode(Emotion emotion)
{
    return s_emotionCodes.value(emotion);
}

WebTts::Voice WebTts::voice(const QString &voiceCode)
{
    return s_voiceCodes.key(voiceCode, NoVoice);
}

WebTts::Emotion WebTts::emotion(const QString &emotionCode)
{
    return s_emotionCodes.key(emotionCode, NoEmotion);
}

QString WebTts::regionCode(WebTranslator::Language language, QLocale::Country region)
{
    // English with UnitedKingdom gives en-GB; English with Canada is not in the table and falls
    // back to Google's code for English.
    return s_regionCodes.value(qMakePair(language, region), W::languageApiCode(W::Google, language));
}

QPair<WebTranslator::Language, QLocale::Country> WebTts::region(const QString &regionCode)
{
    // Searches the table alone, so a code that regionCode took from its fallback does not lead
    // back to its language unless the table holds it too.
    return s_regionCodes.key(regionCode, qMakePair(W::NoLanguage, QLocale::AnyCountry));
}

void WebTts::setError(TtsError error, const QString &errorString)
{
    errorCode = error;
    errorText = errorString;
}

QString WebTts::languageApiCode(WebTranslator::Engine engine, WebTranslator::Language language)
{
    switch (engine) {
    case W::Google:
    case W::Lingva:
        // A language without a chosen region is looked up with AnyCountry, which no table entry
        // uses, and so gets its plain Google code. Auto leaves the switch and ends in the error
        // below.
        if (language != W::Auto)
            return regionCode(language, regionMap.value(language, QLocale::AnyCountry));
        break;
    case W::Yandex:
        if (language == W::Russian)
            return QStringLiteral("ru_RU");
        if (language == W::Turkish)
            return QStringLiteral("tr_TR");
        if (language == W::English)
            return QStringLiteral("en_GB");
        break;
    default:
        break;
    }
    setError(UnsupportedLanguage,
             tr("Selected language %1 is not supported for %2")
                 .arg(enumeratorName(language), enumeratorName(engine)));
    return QString();
}

QString WebTts::voiceApiCode(WebTranslator::Engine engine, Voice voice)
{
    // NoVoice has no entry in the code table, so it is replaced before the lookup.
    if (engine == W::Yandex)
        return voiceCode(voice == NoVoice ? Zahar : voice);
    setError(
        UnsupportedVoice,
        tr("Selected voice %1 is not supported for %2").arg(enumeratorName(voice), enumeratorName(engine)));
    return QString();
}

QString WebTts::emotionApiCode(WebTranslator::Engine engine, Emotion emotion)
{
    if (engine == W::Yandex)
        return emotionCode(emotion == NoEmotion ? Neutral : emotion);
    setError(UnsupportedEmotion,
             tr("Selected emotion %1 is not supported by %2")
                 .arg(enumeratorName(emotion), enumeratorName(engine)));
    return QString();
}

void WebTts::appendUrls(const QString &text, int limit, WebTranslator::Endpoint endpoint, const QString &path,
                        const std::function<QString(const QString &)> &query)
{
    // An empty text adds no address and sets no error.
    QString remaining = text;
    while (!remaining.isEmpty()) {
        // The loop relies on a cut of at least 1 for a non-empty text, since a cut of 0 would
        // never shorten it. With a limit of 200, a text of 450 characters takes at least three
        // rounds.
        const int cut = W::getSplitIndex(remaining, limit);
        // The chunk is cut first and encoded afterwards, so that no cut can fall inside a %XX
        // sequence.
        mediaUrls.append(W::endpointUrl(endpoint, path, query(W::encodedText(remaining.left(cut)))));
        remaining.remove(0, cut);
    }
}
