// The language vocabulary of the translation client: display names, the locale mapping,
// the generic codes and each engine's own codes, and which engine supports which language.

#include "translate/webtranslator.h"

#include <QHash>
#include <QSet>

namespace {
using Language = WebTranslator::Language;

// Display names by language value, Auto first.
const char *const kLanguageNames[] = {
    QT_TRANSLATE_NOOP("WebTranslator", "Automatically detect"),
    QT_TRANSLATE_NOOP("WebTranslator", "Afrikaans"),
    QT_TRANSLATE_NOOP("WebTranslator", "Albanian"),
    QT_TRANSLATE_NOOP("WebTranslator", "Amharic"),
    QT_TRANSLATE_NOOP("WebTranslator", "Arabic"),
    QT_TRANSLATE_NOOP("WebTranslator", "Armenian"),
    QT_TRANSLATE_NOOP("WebTranslator", "Azeerbaijani"),
    QT_TRANSLATE_NOOP("WebTranslator", "Bashkir"),
    QT_TRANSLATE_NOOP("WebTranslator", "Basque"),
    QT_TRANSLATE_NOOP("WebTranslator", "Belarusian"),
    QT_TRANSLATE_NOOP("WebTranslator", "Bengali"),
    QT_TRANSLATE_NOOP("WebTranslator", "Bosnian"),
    QT_TRANSLATE_NOOP("WebTranslator", "Bulgarian"),
    QT_TRANSLATE_NOOP("WebTranslator", "Cantonese"),
    QT_TRANSLATE_NOOP("WebTranslator", "Catalan"),
    QT_TRANSLATE_NOOP("WebTranslator", "Cebuano"),
    QT_TRANSLATE_NOOP("WebTranslator", "Chichewa"),
    QT_TRANSLATE_NOOP("WebTranslator", "Corsican"),
    QT_TRANSLATE_NOOP("WebTranslator", "Croatian"),
    QT_TRANSLATE_NOOP("WebTranslator", "Czech"),
    QT_TRANSLATE_NOOP("WebTranslator", "Danish"),
    QT_TRANSLATE_NOOP("WebTranslator", "Dutch"),
    QT_TRANSLATE_NOOP("WebTranslator", "English"),
    QT_TRANSLATE_NOOP("WebTranslator", "Esperanto"),
    QT_TRANSLATE_NOOP("WebTranslator", "Estonian"),
    QT_TRANSLATE_NOOP("WebTranslator", "Fijian"),
    QT_TRANSLATE_NOOP("WebTranslator", "Filipino"),
    QT_TRANSLATE_NOOP("WebTranslator", "Finnish"),
    QT_TRANSLATE_NOOP("WebTranslator", "French"),
    QT_TRANSLATE_NOOP("WebTranslator", "Frisian"),
    QT_TRANSLATE_NOOP("WebTranslator", "Galician"),
    QT_TRANSLATE_NOOP("WebTranslator", "Georgian"),
    QT_TRANSLATE_NOOP("WebTranslator", "German"),
    QT_TRANSLATE_NOOP("WebTranslator", "Greek"),
    QT_TRANSLATE_NOOP("WebTranslator", "Gujarati"),
    QT_TRANSLATE_NOOP("WebTranslator", "Haitian Creole"),
    QT_TRANSLATE_NOOP("WebTranslator", "Hausa"),
    QT_TRANSLATE_NOOP("WebTranslator", "Hawaiian"),
    QT_TRANSLATE_NOOP("WebTranslator", "Hebrew"),
    QT_TRANSLATE_NOOP("WebTranslator", "Hill Mari"),
    QT_TRANSLATE_NOOP("WebTranslator", "Hindi"),
    QT_TRANSLATE_NOOP("WebTranslator", "Hmong"),
    QT_TRANSLATE_NOOP("WebTranslator", "Hungarian"),
    QT_TRANSLATE_NOOP("WebTranslator", "Icelandic"),
    QT_TRANSLATE_NOOP("WebTranslator", "Igbo"),
    QT_TRANSLATE_NOOP("WebTranslator", "Indonesian"),
    QT_TRANSLATE_NOOP("WebTranslator", "Irish"),
    QT_TRANSLATE_NOOP("WebTranslator", "Italian"),
    QT_TRANSLATE_NOOP("WebTranslator", "Japanese"),
    QT_TRANSLATE_NOOP("WebTranslator", "Javanese"),
    QT_TRANSLATE_NOOP("WebTranslator", "Kannada"),
    QT_TRANSLATE_NOOP("WebTranslator", "Kazakh"),
    QT_TRANSLATE_NOOP("WebTranslator", "Khmer"),
    QT_TRANSLATE_NOOP("WebTranslator", "Kinyarwanda"),
    QT_TRANSLATE_NOOP("WebTranslator", "Klingon"),
    QT_TRANSLATE_NOOP("WebTranslator", "Klingon (PlqaD)"),
    QT_TRANSLATE_NOOP("WebTranslator", "Korean"),
    QT_TRANSLATE_NOOP("WebTranslator", "Kurdish"),
    QT_TRANSLATE_NOOP("WebTranslator", "Kyrgyz"),
    QT_TRANSLATE_NOOP("WebTranslator", "Lao"),
    QT_TRANSLATE_NOOP("WebTranslator", "Latin"),
    QT_TRANSLATE_NOOP("WebTranslator", "Latvian"),
    QT_TRANSLATE_NOOP("WebTranslator", "Levantine Arabic"),
    QT_TRANSLATE_NOOP("WebTranslator", "Lithuanian"),
    QT_TRANSLATE_NOOP("WebTranslator", "Luxembourgish"),
    QT_TRANSLATE_NOOP("WebTranslator", "Macedonian"),
    QT_TRANSLATE_NOOP("WebTranslator", "Malagasy"),
    QT_TRANSLATE_NOOP("WebTranslator", "Malay"),
    QT_TRANSLATE_NOOP("WebTranslator", "Malayalam"),
    QT_TRANSLATE_NOOP("WebTranslator", "Maltese"),
    QT_TRANSLATE_NOOP("WebTranslator", "Maori"),
    QT_TRANSLATE_NOOP("WebTranslator", "Marathi"),
    QT_TRANSLATE_NOOP("WebTranslator", "Mari"),
    QT_TRANSLATE_NOOP("WebTranslator", "Mongolian"),
    QT_TRANSLATE_NOOP("WebTranslator", "Myanmar"),
    QT_TRANSLATE_NOOP("WebTranslator", "Nepali"),
    QT_TRANSLATE_NOOP("WebTranslator", "Norwegian"),
    QT_TRANSLATE_NOOP("WebTranslator", "Oriya"),
    QT_TRANSLATE_NOOP("WebTranslator", "Papiamento"),
    QT_TRANSLATE_NOOP("WebTranslator", "Pashto"),
    QT_TRANSLATE_NOOP("WebTranslator", "Persian"),
    QT_TRANSLATE_NOOP("WebTranslator", "Polish"),
    QT_TRANSLATE_NOOP("WebTranslator", "Portuguese"),
    QT_TRANSLATE_NOOP("WebTranslator", "Punjabi"),
    QT_TRANSLATE_NOOP("WebTranslator", "Queretaro Otomi"),
    QT_TRANSLATE_NOOP("WebTranslator", "Romanian"),
    QT_TRANSLATE_NOOP("WebTranslator", "Russian"),
    QT_TRANSLATE_NOOP("WebTranslator", "Samoan"),
    QT_TRANSLATE_NOOP("WebTranslator", "Scots Gaelic"),
    QT_TRANSLATE_NOOP("WebTranslator", "Serbian (Cyrillic)"),
    QT_TRANSLATE_NOOP("WebTranslator", "Serbian (Latin)"),
    QT_TRANSLATE_NOOP("WebTranslator", "Sesotho"),
    QT_TRANSLATE_NOOP("WebTranslator", "Shona"),
    QT_TRANSLATE_NOOP("WebTranslator", "Chinese (Simplified)"),
    QT_TRANSLATE_NOOP("WebTranslator", "Sindhi"),
    QT_TRANSLATE_NOOP("WebTranslator", "Sinhala"),
    QT_TRANSLATE_NOOP("WebTranslator", "Slovak"),
    QT_TRANSLATE_NOOP("WebTranslator", "Slovenian"),
    QT_TRANSLATE_NOOP("WebTranslator", "Somali"),
    QT_TRANSLATE_NOOP("WebTranslator", "Spanish"),
    QT_TRANSLATE_NOOP("WebTranslator", "Sundanese"),
    QT_TRANSLATE_NOOP("WebTranslator", "Swahili"),
    QT_TRANSLATE_NOOP("WebTranslator", "Swedish"),
    QT_TRANSLATE_NOOP("WebTranslator", "Tagalog"),
    QT_TRANSLATE_NOOP("WebTranslator", "Tahitian"),
    QT_TRANSLATE_NOOP("WebTranslator", "Tajik"),
    QT_TRANSLATE_NOOP("WebTranslator", "Tamil"),
    QT_TRANSLATE_NOOP("WebTranslator", "Tatar"),
    QT_TRANSLATE_NOOP("WebTranslator", "Telugu"),
    QT_TRANSLATE_NOOP("WebTranslator", "Thai"),
    QT_TRANSLATE_NOOP("WebTranslator", "Tongan"),
    QT_TRANSLATE_NOOP("WebTranslator", "Chinese (Traditional)"),
    QT_TRANSLATE_NOOP("WebTranslator", "Turkish"),
    QT_TRANSLATE_NOOP("WebTranslator", "Turkmen"),
    QT_TRANSLATE_NOOP("WebTranslator", "Udmurt"),
    QT_TRANSLATE_NOOP("WebTranslator", "Uighur"),
    QT_TRANSLATE_NOOP("WebTranslator", "Ukrainian"),
    QT_TRANSLATE_NOOP("WebTranslator", "Urdu"),
    QT_TRANSLATE_NOOP("WebTranslator", "Uzbek"),
    QT_TRANSLATE_NOOP("WebTranslator", "Vietnamese"),
    QT_TRANSLATE_NOOP("WebTranslator", "Welsh"),
    QT_TRANSLATE_NOOP("WebTranslator", "Xhosa"),
    QT_TRANSLATE_NOOP("WebTranslator", "Yiddish"),
    QT_TRANSLATE_NOOP("WebTranslator", "Yoruba"),
    QT_TRANSLATE_NOOP("WebTranslator", "Yucatec Maya"),
    QT_TRANSLATE_NOOP("WebTranslator", "Zulu"),
};
// The table is indexed by the enum value itself, so Auto must be 0 and Zulu the last language.
// This check catches a missing or extra name, but not two names in the wrong order: swapping
// "Czech" and "Danish" would still compile and mislabel both. A new language needs its name at the
// position of its enumerator, which is why "Chinese (Simplified)" stands between "Shona" and
// "Sindhi", where SimplifiedChinese falls, and not under C.
static_assert(sizeof(kLanguageNames) / sizeof(kLanguageNames[0]) == WebTranslator::Zulu + 1,
              "one display name for every language value");

// Takes an int so that a value cast from a stored number or coming from outside the enum can be
// tested before it is used. Both languageName() and isSupportTranslation() rely on it, the first
// to protect an array index.
bool isLanguageValue(int lang)
{
    // Both ends are included, so Auto counts as a language value. The test treats the enum as one
    // unbroken run; a language placed after Zulu would be turned away here, and the size check on
    // the name table would no longer cover it.
    return lang >= WebTranslator::Auto && lang <= WebTranslator::Zulu;
}

// The engine counterpart of isLanguageValue(). It keeps a number that names no engine from
// reaching the switch in unsupportedLanguages(), which would answer it with the LibreTranslate
// set.
bool isEngineValue(int engine)
{
    // Assumes that Google is the lowest engine value and Lingva the highest. An engine added
    // beyond either end stays unsupported for every language until this range is widened.
    return engine >= WebTranslator::Google && engine <= WebTranslator::Lingva;
}

// The sets name what an engine lacks, not what it offers. A language added to the enum therefore
// counts as supported by all engines until it is entered in each set that should exclude it. The
// sets are function-local statics, built on the first call and kept until the program ends, so the
// returned reference stays valid and callers need no copy.
const QSet<Language> &unsupportedLanguages(WebTranslator::Engine engine)
{
    using W = WebTranslator;
    // Google and Lingva give the same translations, so they know the same languages.
    static const QSet<Language> google {
        W::Bashkir,      W::Cantonese,    W::Fijian,          W::Filipino, W::Georgian,   W::HillMari,
        W::Klingon,      W::KlingonPlqaD, W::LevantineArabic, W::Mari,     W::Papiamento, W::QueretaroOtomi,
        W::SerbianLatin, W::Tahitian,     W::Tongan,          W::Udmurt,   W::YucatecMaya};
    // By these sets Yandex is the only engine that takes Bashkir, Hill Mari, Mari, Papiamento and
    // Udmurt: the other three sets list all five and this one lists none of them. Dropping one of
    // them here would leave that language with no engine at all.
    static const QSet<Language> yandex {
        W::Cantonese,    W::Chichewa,        W::Corsican, W::Fijian,      W::Filipino,       W::Frisian,
        W::Hausa,        W::Hawaiian,        W::Igbo,     W::Kinyarwanda, W::Klingon,        W::KlingonPlqaD,
        W::Kurdish,      W::LevantineArabic, W::Oriya,    W::Pashto,      W::QueretaroOtomi, W::Samoan,
        W::SerbianLatin, W::Sesotho,         W::Shona,    W::Sindhi,      W::Somali,         W::Tahitian,
        W::Tongan,       W::Turkmen,         W::Uighur,   W::Yoruba,      W::YucatecMaya,    W::Zulu};
    // Filipino and Tagalog are separate values, and each engine takes just one of the two. Bing
    // takes Filipino, so Tagalog is listed here; the other sets list Filipino and leave Tagalog
    // out. Bing is also the only engine whose set omits both Klingon forms, Cantonese, Levantine
    // Arabic and Serbian in Latin script, so those are available through it alone.
    static const QSet<Language> bing {
        W::Albanian,    W::Amharic,   W::Armenian, W::Azerbaijani, W::Bashkir,   W::Basque,
        W::Belarusian,  W::Cebuano,   W::Chichewa, W::Corsican,    W::Esperanto, W::Frisian,
        W::Galician,    W::Georgian,  W::Gujarati, W::Hausa,       W::Hawaiian,  W::HillMari,
        W::Igbo,        W::Irish,     W::Javanese, W::Kannada,     W::Kazakh,    W::Khmer,
        W::Kinyarwanda, W::Kurdish,   W::Kyrgyz,   W::Lao,         W::Latin,     W::Luxembourgish,
        W::Macedonian,  W::Malayalam, W::Maori,    W::Marathi,     W::Mari,      W::Mongolian,
        W::Myanmar,     W::Nepali,    W::Oriya,    W::Papiamento,  W::Pashto,    W::Punjabi,
        W::ScotsGaelic, W::Sesotho,   W::Shona,    W::Sindhi,      W::Sinhala,   W::Somali,
        W::Sundanese,   W::Tagalog,   W::Tajik,    W::Tatar,       W::Turkmen,   W::Udmurt,
        W::Uighur,      W::Uzbek,     W::Xhosa,    W::Yiddish,     W::Yoruba,    W::Zulu};
    // The longest of the sets, since this engine covers the fewest languages. Both Serbian scripts
    // are in it, so Serbian is refused here in either form, while the Google and Yandex sets
    // exclude only the Latin one.
    static const QSet<Language> libreTranslate {W::Afrikaans,
                                                W::Amharic,
                                                W::Armenian,
                                                W::Bashkir,
                                                W::Basque,
                                                W::Belarusian,
                                                W::Bosnian,
                                                W::Cantonese,
                                                W::Cebuano,
                                                W::Chichewa,
                                                W::Corsican,
                                                W::Croatian,
                                                W::Fijian,
                                                W::Filipino,
                                                W::Frisian,
                                                W::Galician,
                                                W::Georgian,
                                                W::Gujarati,
                                                W::HaitianCreole,
                                                W::Hausa,
                                                W::Hawaiian,
                                                W::HillMari,
                                                W::Hmong,
                                                W::Icelandic,
                                                W::Igbo,
                                                W::Javanese,
                                                W::Kannada,
                                                W::Kazakh,
                                                W::Khmer,
                                                W::Kinyarwanda,
                                                W::Klingon,
                                                W::KlingonPlqaD,
                                                W::Kurdish,
                                                W::Kyrgyz,
                                                W::Lao,
                                                W::Latin,
                                                W::LevantineArabic,
                                                W::Luxembourgish,
                                                W::Macedonian,
                                                W::Malagasy,
                                                W::Malayalam,
                                                W::Maltese,
                                                W::Maori,
                                                W::Marathi,
                                                W::Mari,
                                                W::Mongolian,
                                                W::Myanmar,
                                                W::Nepali,
                                                W::Oriya,
                                                W::Papiamento,
                                                W::Pashto,
                                                W::Punjabi,
                                                W::QueretaroOtomi,
                                                W::Samoan,
                                                W::ScotsGaelic,
                                                W::SerbianCyrillic,
                                                W::SerbianLatin,
                                                W::Sesotho,
                                                W::Shona,
                                                W::SimplifiedChinese,
                                                W::Sindhi,
                                                W::Sinhala,
                                                W::Somali,
                                                W::Sundanese,
                                                W::Swahili,
                                                W::Tahitian,
                                                W::Tajik,
                                                W::Tamil,
                                                W::Tatar,
                                                W::Telugu,
                                                W::Tongan,
                                                W::Turkmen,
                                                W::Udmurt,
                                                W::Uighur,
                                                W::Urdu,
                                                W::Uzbek,
                                                W::Welsh,
                                                W::Xhosa,
                                                W::Yiddish,
                                                W::Yoruba,
                                                W::YucatecMaya,
                                                W::Zulu};
    // The switch has no default on purpose of coverage: with every engine named, a compiler that
    // checks switches over enums can point at this place when an engine is added. A default label
    // would silence that and hand the new engine another engine's set.
    switch (engine) {
    case W::Google:
    case W::Lingva:
        return google;
    case W::Yandex:
        return yandex;
    case W::Bing:
        return bing;
    case W::LibreTranslate:
        // Leaves the switch to reach the return below it, so that the function ends in a return
        // whatever value comes in. An out-of-range engine would also end up there, which is why
        // isSupportTranslation() checks the engine first.
        break;
    }
    return libreTranslate;
}
} // namespace

// The base vocabulary, read in both directions: languageCode() goes from language to code and
// language(const QString &) from code to language. The codes must therefore stay unique. If two
// languages shared one, the reverse search would return the one with the lower enum value and the
// other could not be reached from its code. An engine that writes a code differently gets an entry
// in its own table below, and this one stays as it is, because other engines read the same entry.
const QMap<Language, QString> WebTranslator::s_genericLanguageCodes {
    {Auto, QStringLiteral("auto")},
    {Afrikaans, QStringLiteral("af")},
    {Albanian, QStringLiteral("sq")},
    {Amharic, QStringLiteral("am")},
    {Arabic, QStringLiteral("ar")},
    {Armenian, QStringLiteral("hy")},
    {Azerbaijani, QStringLiteral("az")},
    {Bashkir, QStringLiteral("ba")},
    {Basque, QStringLiteral("eu")},
    {Belarusian, QStringLiteral("be")},
    {Bengali, QStringLiteral("bn")},
    {Bosnian, QStringLiteral("bs")},
    {Bulgarian, QStringLiteral("bg")},
    {Cantonese, QStringLiteral("yue")},
    {Catalan, QStringLiteral("ca")},
    {Cebuano, QStringLiteral("ceb")},
    {Chichewa, QStringLiteral("ny")},
    {Corsican, QStringLiteral("co")},
    {Croatian, QStringLiteral("hr")},
    {Czech, QStringLiteral("cs")},
    {Danish, QStringLiteral("da")},
    {Dutch, QStringLiteral("nl")},
    {English, QStringLiteral("en")},
    {Esperanto, QStringLiteral("eo")},
    {Estonian, QStringLiteral("et")},
    {Fijian, QStringLiteral("fj")},
    {Filipino, QStringLiteral("fil")},
    {Finnish, QStringLiteral("fi")},
    {French, QStringLiteral("fr")},
    {Frisian, QStringLiteral("fy")},
    {Galician, QStringLiteral("gl")},
    {Georgian, QStringLiteral("ka")},
    {German, QStringLiteral("de")},
    {Greek, QStringLiteral("el")},
    {Gujarati, QStringLiteral("gu")},
    {HaitianCreole, QStringLiteral("ht")},
    {Hausa, QStringLiteral("ha")},
    {Hawaiian, QStringLiteral("haw")},
    {Hebrew, QStringLiteral("he")},
    {HillMari, QStringLiteral("mrj")},
    {Hindi, QStringLiteral("hi")},
    {Hmong, QStringLiteral("hmn")},
    {Hungarian, QStringLiteral("hu")},
    {Icelandic, QStringLiteral("is")},
    {Igbo, QStringLiteral("ig")},
    {Indonesian, QStringLiteral("id")},
    {Irish, QStringLiteral("ga")},
    {Italian, QStringLiteral("it")},
    {Japanese, QStringLiteral("ja")},
    {Javanese, QStringLiteral("jw")},
    {Kannada, QStringLiteral("kn")},
    {Kazakh, QStringLiteral("kk")},
    {Khmer, QStringLiteral("km")},
    {Kinyarwanda, QStringLiteral("rw")},
    {Klingon, QStringLiteral("tlh")},
    {KlingonPlqaD, QStringLiteral("tlh-Qaak")},
    {Korean, QStringLiteral("ko")},
    {Kurdish, QStringLiteral("ku")},
    {Kyrgyz, QStringLiteral("ky")},
    {Lao, QStringLiteral("lo")},
    {Latin, QStringLiteral("la")},
    {Latvian, QStringLiteral("lv")},
    {LevantineArabic, QStringLiteral("apc")},
    {Lithuanian, QStringLiteral("lt")},
    {Luxembourgish, QStringLiteral("lb")},
    {Macedonian, QStringLiteral("mk")},
    {Malagasy, QStringLiteral("mg")},
    {Malay, QStringLiteral("ms")},
    {Malayalam, QStringLiteral("ml")},
    {Maltese, QStringLiteral("mt")},
    {Maori, QStringLiteral("mi")},
    {Marathi, QStringLiteral("mr")},
    {Mari, QStringLiteral("mhr")},
    {Mongolian, QStringLiteral("mn")},
    {Myanmar, QStringLiteral("my")},
    {Nepali, QStringLiteral("ne")},
    {Norwegian, QStringLiteral("no")},
    {Oriya, QStringLiteral("or")},
    {Papiamento, QStringLiteral("pap")},
    {Pashto, QStringLiteral("ps")},
    {Persian, QStringLiteral("fa")},
    {Polish, QStringLiteral("pl")},
    {Portuguese, QStringLiteral("pt")},
    {Punjabi, QStringLiteral("pa")},
    {QueretaroOtomi, QStringLiteral("otq")},
    {Romanian, QStringLiteral("ro")},
    {Russian, QStringLiteral("ru")},
    {Samoan, QStringLiteral("sm")},
    {ScotsGaelic, QStringLiteral("gd")},
    {SerbianCyrillic, QStringLiteral("sr")},
    {SerbianLatin, QStringLiteral("sr-Latin")},
    {Sesotho, QStringLiteral("st")},
    {Shona, QStringLiteral("sn")},
    {SimplifiedChinese, QStringLiteral("zh-CN")},
    {Sindhi, QStringLiteral("sd")},
    {Sinhala, QStringLiteral("si")},
    {Slovak, QStringLiteral("sk")},
    {Slovenian, QStringLiteral("sl")},
    {Somali, QStringLiteral("so")},
    {Spanish, QStringLiteral("es")},
    {Sundanese, QStringLiteral("su")},
    {Swahili, QStringLiteral("sw")},
    {Swedish, QStringLiteral("sv")},
    {Tagalog, QStringLiteral("tl")},
    {Tahitian, QStringLiteral("ty")},
    {Tajik, QStringLiteral("tg")},
    {Tamil, QStringLiteral("ta")},
    {Tatar, QStringLiteral("tt")},
    {Telugu, QStringLiteral("te")},
    {Thai, QStringLiteral("th")},
    {Tongan, QStringLiteral("to")},
    {TraditionalChinese, QStringLiteral("zh-TW")},
    {Turkish, QStringLiteral("tr")},
    {Turkmen, QStringLiteral("tk")},
    {Udmurt, QStringLiteral("udm")},
    {Uighur, QStringLiteral("ug")},
    {Ukrainian, QStringLiteral("uk")},
    {Urdu, QStringLiteral("ur")},
    {Uzbek, QStringLiteral("uz")},
    {Vietnamese, QStringLiteral("vi")},
    {Welsh, QStringLiteral("cy")},
    {Xhosa, QStringLiteral("xh")},
    {Yiddish, QStringLiteral("yi")},
    {Yoruba, QStringLiteral("yo")},
    {YucatecMaya, QStringLiteral("yua")},
    {Zulu, QStringLiteral("zu")}};

// Only the differences from the generic table belong in the per-engine tables. For Google that is
// Hebrew alone: languageApiCode(Google, Hebrew) gives "iw", while languageApiCode(Google, German)
// finds nothing here and falls back to the generic "de".
const QMap<Language, QString> WebTranslator::s_googleLanguageCodes {{Hebrew, QStringLiteral("iw")}};

// Javanese shows why the tables are kept per engine: the generic code is "jw", which Google and
// Lingva receive, while Yandex is given "jv". Changing the generic entry instead would alter the
// requests to the others.
const QMap<Language, QString> WebTranslator::s_yandexLanguageCodes {{SimplifiedChinese, QStringLiteral("zn")},
                                                                    {Javanese, QStringLiteral("jv")}};

// The one engine table with an entry for Auto. languageApiCode() treats Auto like a language, so
// Bing gets "auto-detect" where the other engines get the generic "auto". Bosnian and Cyrillic
// Serbian carry their script in the code here, and Hmong has a different code altogether, "mww" in
// place of "hmn".
const QMap<Language, QString> WebTranslator::s_bingLanguageCodes {
    {Auto, QStringLiteral("auto-detect")},           {Bosnian, QStringLiteral("bs-Latn")},
    {SerbianCyrillic, QStringLiteral("sr-Cyrl")},    {SimplifiedChinese, QStringLiteral("zh-Hans")},
    {TraditionalChinese, QStringLiteral("zh-Hant")}, {Hmong, QStringLiteral("mww")}};

// Lingva shares Google's set of languages but not its codes. Hebrew has no entry here, so Lingva
// gets the generic "he" and not Google's "iw", while both Chinese forms differ from the generic
// "zh-CN" and "zh-TW".
const QMap<Language, QString> WebTranslator::s_lingvaLanguageCodes {
    {SimplifiedChinese, QStringLiteral("zh")}, {TraditionalChinese, QStringLiteral("zh_HANT")}};

// The table holds untranslated source strings, marked only so that the translation tools collect
// them. The lookup in the user's language happens on each call, so a name fetched after a change
// of the installed translator comes out in the new language; a caller that keeps the string must
// fetch it again.
QString WebTranslator::languageName(Language lang)
{
    // Must come before the indexing below: a value outside Auto to Zulu, such as a bad number cast
    // to Language, would read past the array. The caller gets a null string instead.
    if (!isLanguageValue(lang))
        return QString();
    // The strings were marked with the context "WebTranslator", and tr() looks them up under the
    // class's own context, so the two must agree. Where no translation is found, tr() returns the
    // English text from the table.
    return tr(kLanguageNames[lang]);
}

// Maps a locale to one of the concrete languages, so the result can serve as a target language: it
// is never Auto or NoLanguage. Script and country are ignored throughout, which means that a
// Serbian locale gives SerbianCyrillic even when it is set to Latin script. Several entries join
// names that differ between Qt and this class, such as Gaelic to ScotsGaelic and NorwegianBokmal
// to Norwegian.
WebTranslator::Language WebTranslator::language(const QLocale &locale)
{
    // Only the language counts: Chinese in Taiwan is still SimplifiedChinese.
    static const QHash<QLocale::Language, Language> languages {{QLocale::Afrikaans, Afrikaans},
                                                               {QLocale::Albanian, Albanian},
                                                               {QLocale::Amharic, Amharic},
                                                               {QLocale::Arabic, Arabic},
                                                               {QLocale::Armenian, Armenian},
                                                               {QLocale::Azerbaijani, Azerbaijani},
                                                               {QLocale::Basque, Basque},
                                                               {QLocale::Belarusian, Belarusian},
                                                               {QLocale::Bengali, Bengali},
                                                               {QLocale::Bosnian, Bosnian},
                                                               {QLocale::Bulgarian, Bulgarian},
                                                               {QLocale::Catalan, Catalan},
                                                               {QLocale::Corsican, Corsican},
                                                               {QLocale::Croatian, Croatian},
                                                               {QLocale::Czech, Czech},
                                                               {QLocale::Danish, Danish},
                                                               {QLocale::Dutch, Dutch},
                                                               {QLocale::Esperanto, Esperanto},
                                                               {QLocale::Estonian, Estonian},
                                                               {QLocale::Filipino, Filipino},
                                                               {QLocale::Finnish, Finnish},
                                                               {QLocale::French, French},
                                                               {QLocale::Galician, Galician},
                                                               {QLocale::Georgian, Georgian},
                                                               {QLocale::German, German},
                                                               {QLocale::Greek, Greek},
                                                               {QLocale::Gujarati, Gujarati},
                                                               {QLocale::Hausa, Hausa},
                                                               {QLocale::Hawaiian, Hawaiian},
                                                               {QLocale::Hebrew, Hebrew},
                                                               {QLocale::Hindi, Hindi},
                                                               {QLocale::Hungarian, Hungarian},
                                                               {QLocale::Icelandic, Icelandic},
                                                               {QLocale::Igbo, Igbo},
                                                               {QLocale::Indonesian, Indonesian},
                                                               {QLocale::Irish, Irish},
                                                               {QLocale::Italian, Italian},
                                                               {QLocale::Japanese, Japanese},
                                                               {QLocale::Javanese, Javanese},
                                                               {QLocale::Kannada, Kannada},
                                                               {QLocale::Kazakh, Kazakh},
                                                               {QLocale::Khmer, Khmer},
                                                               {QLocale::Kinyarwanda, Kinyarwanda},
                                                               {QLocale::Korean, Korean},
                                                               {QLocale::Kurdish, Kurdish},
                                                               {QLocale::Lao, Lao},
                                                               {QLocale::Latin, Latin},
                                                               {QLocale::Latvian, Latvian},
                                                               {QLocale::Lithuanian, Lithuanian},
                                                               {QLocale::Luxembourgish, Luxembourgish},
                                                               {QLocale::Macedonian, Macedonian},
                                                               {QLocale::Malagasy, Malagasy},
                                                               {QLocale::Malay, Malay},
                                                               {QLocale::Malayalam, Malayalam},
                                                               {QLocale::Maltese, Maltese},
                                                               {QLocale::Maori, Maori},
                                                               {QLocale::Marathi, Marathi},
                                                               {QLocale::Mongolian, Mongolian},
                                                               {QLocale::Nepali, Nepali},
                                                               {QLocale::Oriya, Oriya},
                                                               {QLocale::Pashto, Pashto},
                                                               {QLocale::Persian, Persian},
                                                               {QLocale::Polish, Polish},
                                                               {QLocale::Portuguese, Portuguese},
                                                               {QLocale::Punjabi, Punjabi},
                                                               {QLocale::Romanian, Romanian},
                                                               {QLocale::Russian, Russian},
                                                               {QLocale::Samoan, Samoan},
                                                               {QLocale::Shona, Shona},
                                                               {QLocale::Sindhi, Sindhi},
                                                               {QLocale::Sinhala, Sinhala},
                                                               {QLocale::Slovak, Slovak},
                                                               {QLocale::Slovenian, Slovenian},
                                                               {QLocale::Somali, Somali},
                                                               {QLocale::Spanish, Spanish},
                                                               {QLocale::Sundanese, Sundanese},
                                                               {QLocale::Swahili, Swahili},
                                                               {QLocale::Swedish, Swedish},
                                                               {QLocale::Tajik, Tajik},
                                                               {QLocale::Tamil, Tamil},
                                                               {QLocale::Tatar, Tatar},
                                                               {QLocale::Telugu, Telugu},
                                                               {QLocale::Thai, Thai},
                                                               {QLocale::Turkish, Turkish},
                                                               {QLocale::Turkmen, Turkmen},
                                                               {QLocale::Uighur, Uighur},
                                                               {QLocale::Ukrainian, Ukrainian},
                                                               {QLocale::Urdu, Urdu},
                                                               {QLocale::Uzbek, Uzbek},
                                                               {QLocale::Vietnamese, Vietnamese},
                                                               {QLocale::Welsh, Welsh},
                                                               {QLocale::Xhosa, Xhosa},
                                                               {QLocale::Yiddish, Yiddish},
                                                               {QLocale::Yoruba, Yoruba},
                                                               {QLocale::Zulu, Zulu},
                                                               {QLocale::Chinese, SimplifiedChinese},
                                                               {QLocale::Gaelic, ScotsGaelic},
                                                               {QLocale::Haitian, HaitianCreole},
                                                               {QLocale::LiteraryChinese, TraditionalChinese},
                                                               {QLocale::NorwegianBokmal, Norwegian},
                                                               {QLocale::Serbian, SerbianCyrillic},
                                                               {QLocale::WesternFrisian, Frisian}};
    // English has no entry in the table because the fallback already yields it. The same fallback
    // covers the C locale and every locale language that is not listed, so a caller cannot tell a
    // real English locale from an unknown one.
    return languages.value(locale.language(), English);
}

// Gives the engine-neutral code, without asking whether an engine supports the language. For a
// request to an engine use languageApiCode(), which adds that check and the engine's own spelling.
QString WebTranslator::languageCode(Language lang)
{
    // A language missing from the table, NoLanguage among them, gives a null string and not an
    // error. Using value() also matters because the table is const and must not gain entries from
    // a lookup.
    return s_genericLanguageCodes.value(lang);
}

// The reverse of languageCode(), for codes in the generic spelling. Codes that came from an engine
// should go through the overload that takes the engine, since this one does not know "iw" or
// "zh-Hans".
WebTranslator::Language WebTranslator::language(const QString &langCode)
{
    // The comparison is exact and case-sensitive: "zh-CN" gives SimplifiedChinese, but "zh-cn",
    // "zh" and "en-US" all give NoLanguage. The code "auto" is in the table too and gives Auto, so
    // a result other than NoLanguage is not necessarily a concrete language. QMap has no index by
    // value, so this walks the entries one by one, which is fine for a table of this size.
    return s_genericLanguageCodes.key(langCode, NoLanguage);
}

// Picks the table of codes in which an engine departs from the generic ones. It returns a pointer
// so that an engine without such a table can be expressed as null, and both callers test for that.
// The tables are static members, so the pointer stays valid and the caller must not delete it.
const QMap<Language, QString> *WebTranslator::languageCodeOverrides(Engine engine)
{
    switch (engine) {
    case Google:
        return &s_googleLanguageCodes;
    case Yandex:
        return &s_yandexLanguageCodes;
    case Bing:
        return &s_bingLanguageCodes;
    case Lingva:
        return &s_lingvaLanguageCodes;
    // LibreTranslate uses the generic codes unchanged. It is named here, although it only leaves
    // the switch, so that the list of engines stays complete.
    case LibreTranslate:
        break;
    }
    // Null means "no codes of its own", not a failure: languageApiCode() and language(Engine,
    // const QString &) both carry on with the generic table.
    return nullptr;
}

// Builds the code that goes into a request in three steps: refuse what the engine does not
// support, prefer the engine's own code, and otherwise use the generic one. For SimplifiedChinese
// this gives "zh-Hans" with Bing, "zh" with Lingva and "zh-CN" with Google.
// requestGoogleTranslate() calls it for the source, target and interface languages each time it
// sends a chunk.
QString WebTranslator::languageApiCode(Engine engine, Language lang)
{
    // The check comes first because the generic table has a code for languages the engine does not
    // take. For Google and Filipino it would offer "fil"; with the check the result is a null
    // string, which callers can use as the sign of an unsupported language.
    if (!isSupportTranslation(engine, lang))
        return QString();
    const QMap<Language, QString> *overrides = languageCodeOverrides(engine);
    // contains() is asked before value() so that an absent entry leads on to the generic code.
    // Returning value() straight away would give an empty code for nearly every language, since
    // these tables hold only a few entries.
    if (overrides && overrides->contains(lang))
        return overrides->value(lang);
    return languageCode(lang);
}

// An engine that has its own code for a language still understands the generic one:
// Google takes "iw" and "he" for Hebrew.
WebTranslator::Language WebTranslator::language(Engine engine, const QString &langCode)
{
    // The engine's own table is searched first, so that its meaning of a code wins should the code
    // also stand in the generic table. At present no code is in both, and the order only decides
    // which search is made first. LibreTranslate has no table and goes directly to the generic
    // search.
    if (const QMap<Language, QString> *overrides = languageCodeOverrides(engine)) {
        // NoLanguage serves as the "not found" mark. Without the explicit default, key() would
        // return a value-initialised Language, the one with value 0, and an unknown code would
        // pass for that entry.
        const Language overridden = overrides->key(langCode, NoLanguage);
        if (overridden != NoLanguage)
            return overridden;
    }
    // Reached for the generic codes, such as "de" from any engine. Support is not checked on this
    // way back: language(Google, "fil") gives Filipino, although isSupportTranslation(Google,
    // Filipino) is false. A code known to neither table ends as NoLanguage.
    return language(langCode);
}

// The central question of support: languageApiCode() and the Google branch of
// isSupportDictionary() both build on it. It judges one language at a time, so a translation needs
// two calls, one for the source and one for the target.
bool WebTranslator::isSupportTranslation(Engine engine, Language lang)
{
    // Needed because the sets below list exclusions. A number that is no language would be found
    // in none of them and so count as supported, and a number that is no engine would be answered
    // from the LibreTranslate set.
    if (!isEngineValue(engine) || !isLanguageValue(lang))
        return false;
    // Auto passes for every valid engine, whichever side of the translation it is meant for. The
    // method cannot tell source from target, so a caller that needs a concrete target language has
    // to rule out Auto itself.
    return lang == Auto || !unsupportedLanguages(engine).contains(lang);
}

// Unlike unsupportedLanguages(), these sets list what is offered, so a new language has no
// transliteration until it is added. Auto is in neither set and gives false, which means the
// question is only useful once the source language is known. The argument is compared with the set
// alone; whether the engine can translate the language is not asked.
bool WebTranslator::isSupportTranslit(Engine engine, Language lang)
{
    static const QSet<Language> yandex {
        Amharic,           Armenian, Bengali, Georgian,  Greek,   Gujarati, Hebrew,  Hindi,
        Japanese,          Kannada,  Korean,  Malayalam, Marathi, Nepali,   Punjabi, Russian,
        SimplifiedChinese, Sinhala,  Tamil,   Telugu,    Thai,    Yiddish};
    // The two sets overlap but neither contains the other. Arabic is here and not in the Yandex
    // set, Russian and Greek the other way round, so one engine's answer says nothing about the
    // other's. Here both Chinese forms and both Serbian scripts are listed, while Yandex has only
    // SimplifiedChinese and no Serbian.
    static const QSet<Language> bing {
        Arabic,    Bengali, Gujarati,          Hebrew,          Hindi,        Japanese,          Kannada,
        Malayalam, Marathi, Punjabi,           SerbianCyrillic, SerbianLatin, SimplifiedChinese, Tamil,
        Telugu,    Thai,    TraditionalChinese};
    switch (engine) {
    case Yandex:
        return yandex.contains(lang);
    case Bing:
        return bing.contains(lang);
    // Covers Google, LibreTranslate and Lingva. For Google, false does not mean that no
    // transliteration will come: readGoogleReply() takes it from the sentence entries of the
    // ordinary reply, guided only by the enabled flags and not by this method.
    default:
        return false;
    }
}

// Answers for a pair in a given direction, so the order of the arguments matters. With Yandex,
// Polish to Russian is true and Russian to Polish false, as Polish is missing from Russian's
// targets. The parameters hide the names sourceLang and translationLang that the request code uses
// for the running translation; the answer depends on the arguments alone.
bool WebTranslator::isSupportDictionary(Engine engine, Language sourceLang, Language translationLang)
{
    // The dictionary directions Yandex offers, by source language.
    static const QHash<Language, QSet<Language>> yandex {
        {Belarusian, {Belarusian, Russian}},
        {Bulgarian, {Russian}},
        {Czech, {English, Russian}},
        {Danish, {English, Russian}},
        {Dutch, {English, Russian}},
        {English, {Czech,   Danish, Dutch,   English, Estonian,   Finnish,   French,
                   German,  Greek,  Italian, Latvian, Lithuanian, Norwegian, Portuguese,
                   Russian, Slovak, Spanish, Swedish, Turkish,    Ukrainian}},
        {Estonian, {English, Russian}},
        {Finnish, {English, Finnish, Russian}},
        {French, {English, French, Russian}},
        {German, {English, German, Russian, Turkish}},
        {Greek, {English, Russian}},
        {HillMari, {Russian}},
        {Hungarian, {Hungarian, Russian}},
        {Italian, {English, Italian, Russian}},
        {Latvian, {English, Russian}},
        {Lithuanian, {English, Lithuanian, Russian}},
        {Mari, {Russian}},
        {Norwegian, {English, Russian}},
        {Polish, {Russian}},
        {Portuguese, {English, Russian}},
        {Russian,
         {Belarusian, Bulgarian, Czech,    Danish,  Dutch,   English,    Estonian, Finnish,   French,
          German,     Greek,     HillMari, Italian, Latvian, Lithuanian, Mari,     Norwegian, Portuguese,
          Russian,    Slovak,    Spanish,  Swedish, Tatar,   Turkish,    Ukrainian}},
        {Slovak, {English, Russian}},
        {Spanish, {English, Russian, Spanish}},
        {Swedish, {English, Russian}},
        {Tatar, {Russian}},
        {Turkish, {English, German, Russian}},
        {Ukrainian, {English, Russian, Ukrainian}},
    };
    // Bing's dictionary pairs each of these with English, in either direction.
    static const QSet<Language> bing {Afrikaans,    Arabic,
                                      Bengali,      Bosnian,
                                      Bulgarian,    Catalan,
                                      Croatian,     Czech,
                                      Danish,       Dutch,
                                      Estonian,     Finnish,
                                      French,       German,
                                      Greek,        HaitianCreole,
                                      Hebrew,       Hindi,
                                      Hmong,        Hungarian,
                                      Icelandic,    Indonesian,
                                      Italian,      Japanese,
                                      Klingon,      Korean,
                                      Latvian,      Lithuanian,
                                      Malay,        Maltese,
                                      Norwegian,    Persian,
                                      Polish,       Portuguese,
                                      Romanian,     Russian,
                                      SerbianLatin, SimplifiedChinese,
                                      Slovak,       Slovenian,
                                      Spanish,      Swahili,
                                      Swedish,      Tamil,
                                      Thai,         Turkish,
                                      Ukrainian,    Urdu,
                                      Vietnamese,   Welsh};
    // Each engine needs its own kind of test: Google follows from its translation support, Yandex
    // has a table of directed pairs, and Bing has one set that is read from both sides.
    switch (engine) {
    case Google:
        // Any two languages Google can translate count as a dictionary pair, Auto included. This
        // says nothing about a particular text: readGoogleReply() leaves out dictionary entries
        // when the whole source has 5000 characters or more, or when the options are switched off.
        return isSupportTranslation(Google, sourceLang) && isSupportTranslation(Google, translationLang);
    case Yandex:
        // A source without an entry yields an empty set and so false; Auto is such a source, so
        // the language must be detected before this is asked. A language may be its own target
        // where the table says so: English to English is true, Czech to Czech is not.
        return yandex.value(sourceLang).contains(translationLang);
    case Bing:
        // One side must be English and the other in the set. German to English and English to
        // German are both true, German to French is false although both are listed, and English to
        // English is false because English is not in the set. Auto on either side also gives
        // false.
        return (sourceLang == English && bing.contains(translationLang))
            || (translationLang == English && bing.contains(sourceLang));
    // LibreTranslate and Lingva have no dictionary here. Lingva is easily misjudged, since it
    // shares Google's set of languages for translation; that sharing does not extend to this
    // method.
    default:
        return false;
    }
}
