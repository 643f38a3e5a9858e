// A file list from the mod service through the file-list window's reader and the size texts
// of both languages. Whatever the list holds, each entry is one row with a whole size, and
// a size reads as digits (with the language's grouping) followed by the unit.
//
// Input: the list's body.

#include "fuzz/fuzzsupport.h"
#include "modsui/filelist.h"

#include <QJsonDocument>

#include <cmath>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = FuzzSupport::bytesOf(data, size);
    QVector<FileListRow> rows;
    if (!FileList::read(body, &rows))
        return 0;
    FUZZ_CHECK(rows.size()
               == QJsonDocument::fromJson(body).object().value(QLatin1String("files")).toArray().size());
    for (const FileListRow &row : qAsConst(rows)) {
        FUZZ_CHECK(!std::isfinite(row.size) || std::trunc(row.size) == row.size);
        const QString english = FileList::sizeText(row.size, QStringLiteral("en"));
        const QString russian = FileList::sizeText(row.size, QStringLiteral("ru"));
        FUZZ_CHECK(english.endsWith(QLatin1String(" B")));
        FUZZ_CHECK(russian.endsWith(QStringLiteral(" Б")));
        if (std::isfinite(row.size)) {
            FUZZ_CHECK(!english.contains(QLatin1Char('.')) && !english.contains(QLatin1Char('e')));
            FUZZ_CHECK(english.at(0).isDigit() || english.at(0) == QLatin1Char('-'));
        }
    }
    return 0;
}
