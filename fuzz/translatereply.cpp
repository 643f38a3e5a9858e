// The replies of the translation engines without the network: the bodies of one flow's
// chunks read one after another into one translator by one engine's reader, as its parse
// steps would, with the invariants of the results after each.
//
// Input: one byte of flags, one byte naming the reader, then the bodies of up to three
// chunks, separated by NUL.
//   bit 0: the source language is Auto (else German)   bit 1: a detection flow
//   bit 2: a source text of 5000 characters             bit 3: transliterations off
//   bit 4: options and examples off
//   bits 5-7: the network error of the last chunk (0-3 none, then 503, refused, canceled,
//             500)
// Readers (the byte modulo their number): 0 Google, 1 Yandex translation, 2 and 3 Yandex
// transliteration of the source and of the translation, 4 Yandex dictionary, 5 Bing page,
// 6 Bing translation, 7 Bing dictionary, 8 LibreTranslate detection, 9 LibreTranslate
// translation, 10 Lingva.

#include "fuzz/fuzzsupport.h"
#include "tests/support/webtranslatortestpeer.h"

namespace {
constexpr int kChunks = 3;

QNetworkReply::NetworkError networkError(int code)
{
    switch (code) {
    case 4:
        return QNetworkReply::ServiceUnavailableError;
    case 5:
        return QNetworkReply::ConnectionRefusedError;
    case 6:
        return QNetworkReply::OperationCanceledError;
    case 7:
        return QNetworkReply::InternalServerError;
    default:
        return QNetworkReply::NoError;
    }
}

bool resultsEmpty(const WebTranslator &translator)
{
    return translator.translation().isEmpty() && translator.translationTranslit().isEmpty()
        && translator.sourceTranslit().isEmpty() && translator.sourceTranscription().isEmpty()
        && translator.translationOptions().isEmpty() && translator.examples().isEmpty();
}
// What each reader keeps of its switches and of the reply, once it has read one without
// error.
void checkReader(const WebTranslator &translator, WebTranslatorTestPeer::Reader reader, uint8_t flags,
                 const QByteArray &body, const QString &translitBefore)
{
    using Reader = WebTranslatorTestPeer::Reader;
    switch (reader) {
    case Reader::Google:
        if (flags & 0x08)
            FUZZ_CHECK(translator.sourceTranslit().isEmpty() && translator.translationTranslit().isEmpty());
        if ((flags & 0x04) || (flags & 0x10))
            FUZZ_CHECK(translator.translationOptions().isEmpty() && translator.examples().isEmpty());
        break;
    case Reader::YandexSourceTranslit:
    case Reader::YandexTranslationTranslit: {
        // The body without its first and last byte, as it stands.
        const QString translit = reader == Reader::YandexSourceTranslit ? translator.sourceTranslit()
                                                                        : translator.translationTranslit();
        const QString inner =
            QString::fromUtf8(body.size() >= 2 ? body.mid(1, body.size() - 2) : QByteArray());
        FUZZ_CHECK(translit.endsWith(inner));
        FUZZ_CHECK(translit.startsWith(translitBefore));
        FUZZ_CHECK(translit.size() - translitBefore.size() - inner.size() <= 1);
        FUZZ_CHECK(translator.translation().isEmpty());
        break;
    }
    case Reader::YandexDictionary:
        if (flags & 0x10)
            FUZZ_CHECK(translator.examples().isEmpty());
        FUZZ_CHECK(translator.translation().isEmpty());
        break;
    case Reader::BingCredentials:
        // Whatever the page holds, each value ends where its delimiter begins.
        FUZZ_CHECK(body.contains("var params_AbusePreventionHelper = ["));
        FUZZ_CHECK(!WebTranslator::s_bingKey.contains(','));
        FUZZ_CHECK(!WebTranslator::s_bingToken.contains('"'));
        FUZZ_CHECK(!WebTranslator::s_bingIg.contains(QLatin1Char('"')));
        FUZZ_CHECK(!WebTranslator::s_bingIid.contains(QLatin1Char('"')));
        FUZZ_CHECK(resultsEmpty(translator));
        break;
    case Reader::BingTranslate:
        FUZZ_CHECK(translator.translationOptions().isEmpty() && translator.sourceTranslit().isEmpty());
        break;
    case Reader::BingDictionary:
        FUZZ_CHECK(translator.examples().isEmpty() && translator.translation().isEmpty());
        for (const QVector<TranslationOption> &options : translator.translationOptions()) {
            for (const TranslationOption &option : options)
                FUZZ_CHECK(option.gender.isEmpty());
        }
        break;
    case Reader::LibreDetection:
        FUZZ_CHECK(resultsEmpty(translator));
        break;
    case Reader::LibreTranslate:
        FUZZ_CHECK(translator.translationTranslit().isEmpty() && translator.sourceTranslit().isEmpty());
        FUZZ_CHECK(translator.translationOptions().isEmpty() && translator.examples().isEmpty());
        break;
    case Reader::Lingva:
        FUZZ_CHECK(translator.sourceTranslit().isEmpty());
        if (flags & 0x08)
            FUZZ_CHECK(translator.translationTranslit().isEmpty());
        if (flags & 0x10)
            FUZZ_CHECK(translator.translationOptions().isEmpty() && translator.examples().isEmpty());
        for (const QVector<TranslationOption> &options : translator.translationOptions()) {
            for (const TranslationOption &option : options)
                FUZZ_CHECK(option.gender.isEmpty());
        }
        break;
    case Reader::YandexTranslate:
        break;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using Reader = WebTranslatorTestPeer::Reader;
    if (size < 2)
        return 0;
    const uint8_t flags = data[0];
    const auto reader = Reader(data[1] % WebTranslatorTestPeer::kReaders);
    const bool autoSource = flags & 0x01;
    const bool detection = flags & 0x02;
    const bool longSource = flags & 0x04;
    const QList<QByteArray> bodies = FuzzSupport::split(data + 2, size - 2, '\0', kChunks);
    // The readers a detection flow runs; of them only Lingva's keeps a translation, since its
    // replies name no language.
    const bool detects = reader == Reader::Google || reader == Reader::YandexTranslate
        || reader == Reader::BingTranslate || reader == Reader::LibreDetection;
    const bool translates = detects || reader == Reader::Lingva;

    // Each input is the first Bing use of the process.
    WebTranslator::s_bingKey.clear();
    WebTranslator::s_bingToken.clear();
    WebTranslator::s_bingIg.clear();
    WebTranslator::s_bingIid.clear();

    WebTranslator translator;
    translator.setSourceTranslitEnabled(!(flags & 0x08));
    translator.setTranslationTranslitEnabled(!(flags & 0x08));
    translator.setTranslationOptionsEnabled(!(flags & 0x10));
    translator.setExamplesEnabled(!(flags & 0x10));
    const QString source = longSource ? QString(5000, QLatin1Char('x')) : QStringLiteral("Hallo Welt");
    const WebTranslator::Language sourceLang =
        autoSource || detection ? WebTranslator::Auto : WebTranslator::German;
    WebTranslatorTestPeer::startFlow(translator, source, sourceLang, detection && translates);

    // A detection flow reads one reply only.
    const int chunks = detection ? 1 : bodies.size();
    for (int i = 0; i < chunks; ++i) {
        const QNetworkReply::NetworkError error =
            i == chunks - 1 ? networkError(flags >> 5) : QNetworkReply::NoError;
        const QString translitBefore = reader == Reader::YandexSourceTranslit
            ? translator.sourceTranslit()
            : translator.translationTranslit();
        WebTranslatorTestPeer::readReply(translator, reader, error, QStringLiteral("fuzz error"),
                                         bodies.at(i));

        // An error ends the flow and leaves nothing behind, also of earlier chunks.
        if (translator.error() != WebTranslator::NoFailure) {
            FUZZ_CHECK(error != QNetworkReply::NoError
                       || translator.error() != WebTranslator::TransportFailed);
            // Only Yandex passes on its own refusal, whose message may be missing.
            FUZZ_CHECK(!translator.errorString().isEmpty()
                       || (reader == Reader::YandexTranslate
                           && translator.error() == WebTranslator::ServiceRefused));
            FUZZ_CHECK(resultsEmpty(translator));
            break;
        }
        FUZZ_CHECK(error == QNetworkReply::NoError);
        FUZZ_CHECK(translator.errorString().isEmpty());
        FUZZ_CHECK(translator.sourceLanguage() != WebTranslator::NoLanguage);
        if (!autoSource && !detection)
            FUZZ_CHECK(translator.sourceLanguage() == WebTranslator::German);
        if (detection && detects)
            FUZZ_CHECK(resultsEmpty(translator));
        if (reader == Reader::LibreTranslate || reader == Reader::Lingva)
            FUZZ_CHECK(translator.sourceLanguage() == sourceLang);
        if (reader != Reader::YandexDictionary)
            FUZZ_CHECK(translator.sourceTranscription().isEmpty());
        checkReader(translator, reader, flags, bodies.at(i), translitBefore);

        // The export holds what the getters hold.
        const QJsonObject exported = translator.toJson().object();
        FUZZ_CHECK(exported.size() == 7);
        FUZZ_CHECK(exported.value(QLatin1String("translation")).toString() == translator.translation());
        FUZZ_CHECK(exported.value(QLatin1String("translationOptions")).toObject().size()
                   == translator.translationOptions().size());
    }
    FUZZ_CHECK(translator.source() == source);
    return 0;
}
