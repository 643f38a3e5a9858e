// The catalog cache at start-up: a generated catalog of 10,000 mods read from catalog.json,
// parsed and installed into the engine's memory, against python3's json module and jq
// parsing the same file in the same run.

#include "benchmark.h"
#include "mods/mods.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {
// Every field comes from i alone, with no random source, so each run of the benchmark writes the
// same catalog for the same count.
QJsonObject generatedEntry(int i)
{
    // Zero-padded to at least five digits, so 42 gives "mod_00042", the same form as the catalog
    // key that main makes for this entry.
    const QString slug = QStringLiteral("mod_%1").arg(i, 5, 10, QLatin1Char('0'));
    QString hash;
    // Eight groups of eight hex digits give 64 characters, the length of a SHA-256 in hex. The
    // arithmetic is unsigned and wraps at 32 bits, so a large i cannot overflow; for i = 0 the
    // first two groups are "00000000" and "00009e37".
    for (int k = 0; k < 8; ++k)
        hash +=
            QStringLiteral("%1").arg((i * 2654435761u + k * 40503u) & 0xffffffffu, 8, 16, QLatin1Char('0'));
    // The number goes in before repeated(3), so it stands in all three copies. The Cyrillic
    // letters take two bytes each in the UTF-8 file, which gives the parsers multi-byte text to
    // decode.
    const QString text =
        QStringLiteral("Корабли, пушки и новые квесты для мода номер %1. ").arg(i).repeated(3);
    return QJsonObject {
        {"name", QStringLiteral("Мод %1").arg(i)},
        {"name_ru", QStringLiteral("Мод %1").arg(i)},
        {"name_en", QStringLiteral("Mod %1").arg(i)},
        {"version", QStringLiteral("1.%1.%2").arg(i % 7).arg(i % 13)},
        {"game_version", "1.5.0.0"},
        {"requires_new_game", i % 5 == 0},
        {"hash", hash},
        {"size", 1048576 + i * 37},
        {"manifest", slug + QStringLiteral(".json")},
        {"filename", slug + QStringLiteral(".zip")},
        {"date_added", "2024-03-01T10:00:00Z"},
        {"date_edited", QStringLiteral("2024-05-%1T12:00:00Z").arg(1 + i % 28, 2, 10, QLatin1Char('0'))},
        {"author", QStringLiteral("captain%1").arg(i % 97)},
        {"description", text},
        {"descriptions",
         QJsonObject {{"ru", text}, {"en", QStringLiteral("Ships, guns and quests. ").repeated(4)}}},
        {"icon", slug + QStringLiteral("/icon.png")},
        {"images", QJsonArray {slug + QStringLiteral("/1.jpg"), slug + QStringLiteral("/2.jpg")}},
        {"downloads", i * 3},
        {"rating_count", i % 50},
        {"rating_average", 3.5 + (i % 3) * 0.5},
        {"review_count", i % 20},
        {"comment_count", i % 11},
    };
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number turns into 0 here, and the catalog written below is then empty.
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;

    // Holds everything the run writes and is deleted with its contents when main returns, early
    // returns included.
    QTemporaryDir game;
    const QUrl url(QStringLiteral("https://mods.example.org/mods/api/catalog"));
    // QFile::open does not make missing directories, so this must come before the files are
    // opened.
    QDir(game.path()).mkpath(QStringLiteral(".zel-mods"));
    const QString catalogPath = game.filePath(QStringLiteral(".zel-mods/catalog.json"));
    {
        QJsonObject catalog;
        // The keys are distinct, so the object ends up with exactly count members, the figure that
        // all the later checks compare with.
        for (int i = 0; i < count; ++i)
            catalog.insert(QStringLiteral("mod_%1").arg(i, 5, 10, QLatin1Char('0')), generatedEntry(i));
        QFile file(catalogPath);
        QFile source(game.filePath(QStringLiteral(".zel-mods/catalog.source")));
        if (!file.open(QIODevice::WriteOnly) || !source.open(QIODevice::WriteOnly))
            return 1;
        file.write(QJsonDocument(catalog).toJson(QJsonDocument::Compact));
        source.write(url.toEncoded());
    }
    // Read only after the block above has closed the files; until then part of the JSON could
    // still sit in QFile's buffer and the size would come out short.
    const double megabytes = QFileInfo(catalogPath).size() / (1024.0 * 1024.0);

    int loaded = 0;
    // Each run makes a new Mods and destroys it at the end of the lambda, so the time covers its
    // destructor too. No event loop runs in between: the catalog has to be there as soon as the
    // constructor returns.
    const double oursSeconds = bench::bestOf(5, [&] {
        Mods mods(url, game.path());
        loaded = mods.catalog().size();
    });
    // Without this check, a start-up that skipped the file would pass for a very fast one.
    if (loaded != count) {
        bench::out() << "catalog not taken from the cache: " << loaded << " mods" << Qt::endl;
        return 1;
    }

    // python3 reads and parses the file five times inside one process and reports its best,
    // so its start-up does not count against it.
    const QString script = QStringLiteral("import json,sys,time\n"
                                          "best=1e9\n"
                                          "for _ in range(5):\n"
                                          "    t=time.perf_counter()\n"
                                          "    with open(sys.argv[1],'rb') as f: d=json.loads(f.read())\n"
                                          "    best=min(best,time.perf_counter()-t)\n"
                                          "print(best,len(d))\n");
    QByteArray pythonOutput;
    if (!bench::runTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, catalogPath},
                        &pythonOutput)) {
        bench::out() << "python3 failed: " << pythonOutput << Qt::endl;
        return 1;
    }
    // The script prints one line such as "0.05 10000": seconds, then the number of top-level keys.
    // value() gives an empty array for a missing field, which reads as 0 instead of going out of
    // range.
    const QList<QByteArray> pythonFigures = pythonOutput.trimmed().split(' ');
    const double pythonSeconds = pythonFigures.value(0).toDouble();
    if (pythonFigures.value(1).toInt() != count) {
        bench::out() << "python3 counted " << pythonFigures.value(1) << " mods" << Qt::endl;
        return 1;
    }

    // jq as a whole process, start-up included; "length" makes it parse everything.
    QByteArray jqOutput;
    bool jqRan = true;
    const double jqSeconds = bench::bestOf(5, [&] {
        // runTool stands left of && so that jq is started in every run, while one failure keeps
        // jqRan false for good.
        jqRan =
            bench::runTool(QStringLiteral("jq"), {QStringLiteral("length"), catalogPath}, &jqOutput) && jqRan;
    });

    bench::out() << QStringLiteral("catalog cache of %1 mods, %2 MiB: parse and install into memory\n")
                        .arg(count)
                        .arg(megabytes, 0, 'f', 1)
                 << QStringLiteral("  ours (Mods start-up)   %1 ms\n").arg(oursSeconds * 1000, 0, 'f', 1)
                 << QStringLiteral("  python3 json.loads     %1 ms\n").arg(pythonSeconds * 1000, 0, 'f', 1);
    // jq is optional: if it fails or counts differently, its time is left out and the benchmark
    // goes on, whereas a python3 failure ends it.
    if (jqRan && jqOutput.trimmed().toInt() == count)
        bench::out() << QStringLiteral("  jq length (process)    %1 ms\n").arg(jqSeconds * 1000, 0, 'f', 1);
    else
        bench::out() << "  jq not available\n";
    // Below 1 means ours is faster: 50 ms against 100 ms prints 0.50.
    bench::out()
        << QStringLiteral("  ours vs python3: time ratio %1\n").arg(oursSeconds / pythonSeconds, 0, 'f', 2);
    if (jqRan)
        bench::out()
            << QStringLiteral("  ours vs jq: time ratio %1\n").arg(oursSeconds / jqSeconds, 0, 'f', 2);
    bench::out() << QStringLiteral("  peak memory %1 MiB\n").arg(bench::peakRssKiB() / 1024.0, 0, 'f', 0)
                 << Qt::flush;
    return 0;
}
