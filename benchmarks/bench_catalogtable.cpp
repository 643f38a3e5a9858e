// The catalog table of the mod library window at scale: for N mods (2,000, 20,000 and 100,000
// by default) the window's first fill, a rebuild (as every catalog, updates or installed change
// makes one), and each keystroke of a search typed and erased again in the search field, with
// what the window then paints; against python3 making the same rows' texts, sorting them by
// date and searching them for the same keystrokes, in the same run. Both sides must count the
// same mods for every keystroke.
//
//     bench_catalogtable [N,N,...]

#include "benchmark.h"
#include "mods/mods.h"
#include "modsui/modswindow.h"
#include "tests/support/modswindowtestpeer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTcpServer>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace {

QString slugOf(int i)
{
    return QStringLiteral("mod_%1").arg(i, 6, 10, QLatin1Char('0'));
}

// About 300 bytes each, so that 100,000 of them fit the engine's 32 MiB catalog cap.
QJsonObject generatedEntry(int i)
{
    return QJsonObject {
        {"name", QStringLiteral("Mod %1").arg(i)},
        {"name_ru", QStringLiteral("Мод %1").arg(i)},
        {"version", QStringLiteral("1.%1.%2").arg(i % 7).arg(i % 13)},
        {"game_version", "1.5.0.0"},
        {"requires_new_game", i % 5 == 0},
        {"date_added", QStringLiteral("2024-%1-%2")
                           .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                           .arg(1 + i % 28, 2, 10, QLatin1Char('0'))},
        {"author", QStringLiteral("captain%1").arg(i % 97)},
        {"descriptions", QJsonObject {{"ru", QStringLiteral("Корабли, пушки и квесты, мод номер %1.").arg(i)}}},
        {"icon", slugOf(i) + QStringLiteral(".png")},
        {"rating_count", i % 50},
        {"rating_average", 3.5 + (i % 3) * 0.5},
    };
}

// The keystrokes of a search typed and erased again: each text the field holds in turn.
QStringList keystrokes(const QString &word)
{
    QStringList texts;
    for (int length = 1; length <= word.size(); ++length)
        texts.append(word.left(length));
    for (int length = word.size() - 1; length >= 0; --length)
        texts.append(word.left(length));
    return texts;
}

// python3 on the same catalog file: the seven texts of every row and the date sort (best of
// three), then for each text of the field the rows whose name, author or description holds it
// ignoring case, over texts lowered beforehand (the best of three per keystroke). Prints the
// fill time, then per keystroke its time and count.
const char *const kReference = R"PY(
import json, sys, time
catalog = json.load(open(sys.argv[1], encoding='utf-8'))
queries = json.loads(sys.argv[2])
def text(entry, key):
    value = entry.get(key)
    return value if isinstance(value, str) else ''
def build():
    rows = []
    for slug, entry in catalog.items():
        name = text(entry, 'name_ru').strip() or text(entry, 'name').strip() or slug
        description = (entry.get('descriptions') or {}).get('ru', '').strip() or text(entry, 'description_ru').strip() or text(entry, 'description').strip()
        count = entry.get('rating_count', 0)
        average = entry.get('rating_average', 0.0)
        rating = '—' if count < 1 else '★ %.1f (%d)' % (average, count)
        rating_key = '%08.3f:%08d' % (average, count)
        version = text(entry, 'version')
        shown = ' '.join(description.split())[:150]
        rows.append((text(entry, 'date_added'), slug, name, text(entry, 'author'), version, rating, rating_key, shown, description))
    rows.sort(key=lambda row: row[0], reverse=True)
    return rows
best = 1e9
for _ in range(3):
    t = time.perf_counter(); rows = build(); best = min(best, time.perf_counter() - t)
print(best)
lowered = [(row[2].lower(), row[3].lower(), row[8].lower()) for row in rows]
for query in queries:
    q = query.strip().lower()
    best = 1e9
    for _ in range(3):
        t = time.perf_counter()
        shown = sum(1 for name, author, description in lowered if not q or q in name or q in author or q in description)
        best = min(best, time.perf_counter() - t)
    print(best, shown)
)PY";

struct Figures
{
    double fill = 0;
    double rebuild = 0;
    double worstKey = 0;
    double meanKey = 0;
    QList<int> counts;
};

// The count the window's footer shows on the All mods tab.
int shownCount(const ModsWindow &window)
{
    return ModsWindowTestPeer::countLabel(window)->text().section(QLatin1Char(' '), -1).toInt();
}

bool measureOurs(int count, const QUrl &catalogUrl, const QStringList &texts, Figures *figures,
                 QString *catalogPath)
{
    QTemporaryDir game;
    QDir(game.path()).mkpath(QStringLiteral(".zel-mods"));
    *catalogPath = QDir::temp().filePath(QStringLiteral("bench_catalogtable-%1.json").arg(count));
    {
        QJsonObject catalog;
        for (int i = 0; i < count; ++i)
            catalog.insert(slugOf(i), generatedEntry(i));
        const QByteArray bytes = QJsonDocument(catalog).toJson(QJsonDocument::Compact);
        QFile file(game.filePath(QStringLiteral(".zel-mods/catalog.json")));
        QFile copy(*catalogPath);
        QFile source(game.filePath(QStringLiteral(".zel-mods/catalog.source")));
        if (!file.open(QIODevice::WriteOnly) || !copy.open(QIODevice::WriteOnly)
            || !source.open(QIODevice::WriteOnly))
            return false;
        file.write(bytes);
        copy.write(bytes);
        source.write(catalogUrl.toEncoded());
    }
    Mods mods(catalogUrl, game.path());
    if (mods.catalog().size() != count) {
        bench::out() << "catalog not taken from the cache: " << mods.catalog().size() << " mods" << Qt::endl;
        return false;
    }

    std::unique_ptr<ModsWindow> window;
    figures->fill = bench::bestOf(1, [&] {
        window = std::make_unique<ModsWindow>(&mods);
        window->show();
        QCoreApplication::processEvents();
    });
    figures->rebuild = bench::bestOf(3, [&] {
        ModsWindowTestPeer::populateTable(*window);
        QCoreApplication::processEvents();
    });

    QLineEdit *search = ModsWindowTestPeer::searchField(*window);
    double total = 0;
    for (const QString &text : texts) {
        const double seconds = bench::bestOf(1, [&] {
            search->setText(text);
            QCoreApplication::processEvents();
        });
        figures->worstKey = std::max(figures->worstKey, seconds);
        total += seconds;
        figures->counts.append(shownCount(*window));
    }
    figures->meanKey = total / texts.size();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // The table is measured, not shown: scripts/bench.sh runs without a display too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<int> sizes;
    for (const QByteArray &size : QByteArray(argc > 1 ? argv[1] : "2000,20000,100000").split(','))
        sizes.append(size.toInt());

    // A port nothing listens on: the icon requests end at once, refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const QUrl catalogUrl(QStringLiteral("http://127.0.0.1:%1/mods/api/catalog").arg(probe.serverPort()));
    probe.close();

    const QStringList texts = keystrokes(QStringLiteral("captain42"));
    QJsonArray queries;
    for (const QString &text : texts)
        queries.append(text);
    const QString queryArgument = QString::fromUtf8(QJsonDocument(queries).toJson(QJsonDocument::Compact));

    bool agreed = true;
    for (int count : sizes) {
        Figures ours;
        QString catalogPath;
        if (!measureOurs(count, catalogUrl, texts, &ours, &catalogPath))
            return 1;

        QByteArray output;
        const bool ran =
            bench::runTool(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kReference),
                                                       catalogPath, queryArgument},
                           &output);
        QFile::remove(catalogPath);
        if (!ran) {
            bench::out() << "python3 failed: " << output << Qt::endl;
            return 1;
        }
        const QList<QByteArray> lines = output.trimmed().split('\n');
        if (lines.size() != texts.size() + 1) {
            bench::out() << "python3 answered " << lines.size() << " lines" << Qt::endl;
            return 1;
        }
        const double referenceFill = lines.at(0).toDouble();
        double referenceWorst = 0;
        double referenceTotal = 0;
        for (int i = 0; i < texts.size(); ++i) {
            const QList<QByteArray> figures = lines.at(i + 1).split(' ');
            const double seconds = figures.value(0).toDouble();
            referenceWorst = std::max(referenceWorst, seconds);
            referenceTotal += seconds;
            if (figures.value(1).toInt() != ours.counts.at(i)) {
                bench::out() << "counts differ for \"" << texts.at(i) << "\": ours " << ours.counts.at(i)
                             << ", python3 " << figures.value(1) << Qt::endl;
                agreed = false;
            }
        }
        const auto ms = [](double seconds) { return QStringLiteral("%1 ms").arg(seconds * 1000, 8, 'f', 1); };
        bench::out() << QStringLiteral("catalog table of %1 mods\n").arg(count)
                     << QStringLiteral("  ours fill (window made and shown)  %1\n").arg(ms(ours.fill))
                     << QStringLiteral("  ours rebuild                       %1\n").arg(ms(ours.rebuild))
                     << QStringLiteral("  python3 rows and date sort         %1\n").arg(ms(referenceFill))
                     << QStringLiteral("  ours vs python3 rebuild: time ratio %1\n")
                            .arg(ours.rebuild / referenceFill, 0, 'f', 2)
                     << QStringLiteral("  ours keystroke, worst of %1 / mean  %2 / %3\n")
                            .arg(texts.size())
                            .arg(ms(ours.worstKey), ms(ours.meanKey))
                     << QStringLiteral("  python3 search, worst / mean       %1 / %2\n")
                            .arg(ms(referenceWorst), ms(referenceTotal / texts.size()))
                     << QStringLiteral("  ours vs python3 keystroke: time ratio %1 (worst), %2 (mean)\n")
                            .arg(ours.worstKey / referenceWorst, 0, 'f', 2)
                            .arg((ours.meanKey * texts.size()) / referenceTotal, 0, 'f', 2)
                     << QStringLiteral("  peak memory %1 MiB\n").arg(bench::peakRssKiB() / 1024.0, 0, 'f', 0)
                     << Qt::flush;
    }
    return agreed ? 0 : 1;
}
