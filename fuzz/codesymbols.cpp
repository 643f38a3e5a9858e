// The code symbol map on any script source.
//
// Input: the source.

#include "fuzz/fuzzsupport.h"
#include "mods/linemerge.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray source = FuzzSupport::bytesOf(data, size);
    QHash<QString, QByteArray> symbols;
    const bool scanned = codeSymbols(source, &symbols);
    // The merge never passes a text holding NUL; such a text has to be survived, no more.
    if (source.contains('\0'))
        return 0;

    QByteArray normalised = source;
    normalised.replace("\r\n", "\n");
    for (auto it = symbols.cbegin(); it != symbols.cend(); ++it) {
        FUZZ_CHECK(it.key().startsWith(QLatin1String("constant:"))
                   || it.key().startsWith(QLatin1String("function:"))
                   || it.key().startsWith(QLatin1String("block:")));
        // One text and one NUL per occurrence, each text cut from the source as it stands.
        FUZZ_CHECK(it.value().endsWith('\0'));
        const QList<QByteArray> occurrences = it.value().chopped(1).split('\0');
        for (const QByteArray &occurrence : occurrences) {
            FUZZ_CHECK(occurrence == occurrence.trimmed());
            FUZZ_CHECK(normalised.contains(occurrence));
        }
    }
    if (!scanned)
        return 0;

    // Line ends do not matter: the same text with CR LF everywhere has the same map.
    if (!source.contains('\r')) {
        QByteArray crlf = source;
        crlf.replace("\n", "\r\n");
        QHash<QString, QByteArray> crlfSymbols;
        FUZZ_CHECK(codeSymbols(crlf, &crlfSymbols));
        FUZZ_CHECK(crlfSymbols == symbols);
    }
    return 0;
}
