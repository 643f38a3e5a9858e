// The replies of the translation engines without the network: the bodies of one flow's
// chunks read one after another into one translator, as its parse steps would, with the
// invariants of the results after each.
//
// Input: one byte of flags, then the bodies of up to three chunks, separated by NUL.
//   bit 0: the source language is Auto (else German)   bit 1: a detection flow
//   bit 2: a source text of 5000 characters             bit 3: transliterations off
//   bit 4: options and examples off
//   bits 5-7: the network error of the last chunk (0-3 none, then 503, refused, canceled,
//             500)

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
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    const bool autoSource = flags & 0x01;
    const bool detection = flags & 0x02;
    const bool longSource = flags & 0x04;
    const QList<QByteArray> bodies = FuzzSupport::split(data + 1, size - 1, '\0', kChunks);

    WebTranslator translator;
    translator.setSourceTranslitEnabled(!(flags & 0x08));
    translator.setTranslationTranslitEnabled(!(flags & 0x08));
    translator.setTranslationOptionsEnabled(!(flags & 0x10));
    translator.setExamplesEnabled(!(flags & 0x10));
    const QString source = longSource ? QString(5000, QLatin1Char('x')) : QStringLiteral("Hallo Welt");
    const WebTranslator::Language sourceLang =
        autoSource || detection ? WebTranslator::Auto : WebTranslator::German;
    WebTranslatorTestPeer::startFlow(translator, source, sourceLang, detection);

    // A detection flow reads one reply only.
    const int chunks = detection ? 1 : bodies.size();
    for (int i = 0; i < chunks; ++i) {
        const QNetworkReply::NetworkError error =
            i == chunks - 1 ? networkError(flags >> 5) : QNetworkReply::NoError;
        WebTranslatorTestPeer::readGoogleReply(translator, error, QStringLiteral("fuzz error"), bodies.at(i));

        // An error ends the flow and leaves nothing behind, also of earlier chunks.
        if (translator.error() != WebTranslator::NoFailure) {
            FUZZ_CHECK(error != QNetworkReply::NoError
                       || translator.error() != WebTranslator::TransportFailed);
            FUZZ_CHECK(!translator.errorString().isEmpty());
            FUZZ_CHECK(resultsEmpty(translator));
            break;
        }
        FUZZ_CHECK(error == QNetworkReply::NoError);
        FUZZ_CHECK(translator.errorString().isEmpty());
        FUZZ_CHECK(translator.sourceLanguage() != WebTranslator::NoLanguage);
        if (!autoSource && !detection)
            FUZZ_CHECK(translator.sourceLanguage() == WebTranslator::German);
        if (detection)
            FUZZ_CHECK(resultsEmpty(translator));
        if (flags & 0x08)
            FUZZ_CHECK(translator.sourceTranslit().isEmpty() && translator.translationTranslit().isEmpty());
        if (longSource || (flags & 0x10))
            FUZZ_CHECK(translator.translationOptions().isEmpty() && translator.examples().isEmpty());
        FUZZ_CHECK(translator.sourceTranscription().isEmpty());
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
