#include "mods/mods.h"
#include "tests/mods/crashscenarios.h"
#include "tests/support/gamefolder.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace CrashScenarios;

namespace {
// The folder after the scenario's operation, store included, with each local mod's random slug
// (and the storage name drawn from it) replaced by its order of appearance, so that two runs
// compare byte for byte.
QMap<QString, QByteArray> normalized(QMap<QString, QByteArray> entries)
{
    static const QRegularExpression localSlug(QStringLiteral("local_[0-9a-f]{32}"));
    QStringList slugs;
    for (auto it =
             localSlug.globalMatch(QString::fromUtf8(entries.value(QStringLiteral(".zel-mods/state.json"))));
         it.hasNext();) {
        const QString slug = it.next().captured();
        if (!slugs.contains(slug))
            slugs.append(slug);
    }
    QList<QPair<QByteArray, QByteArray>> replacements;
    for (int i = 0; i < slugs.size(); ++i) {
        const QByteArray name = "local-" + QByteArray::number(i);
        replacements.append({slugs.at(i).toUtf8(), name});
        replacements.append({hex(slugs.at(i).toUtf8()).toUtf8(), "storage-of-" + name});
    }
    QMap<QString, QByteArray> result;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        QByteArray key = it.key().toUtf8();
        QByteArray value = it.value();
        for (const auto &replacement : qAsConst(replacements)) {
            key.replace(replacement.first, replacement.second);
            value.replace(replacement.first, replacement.second);
        }
        result.insert(QString::fromUtf8(key), value);
    }
    return result;
}

// Builds the named scenario's folder at the given path, with resources of its own, and runs
// its operation there; false with the reason when any step fails.
bool runScenario(const QString &name, const QString &game, QString *error)
{
    QTemporaryDir resources;
    Scenario scenario;
    if (!resources.isValid() || !findScenario(name, resources.path(), &scenario)
        || !prepare(scenario, game, resources.path())) {
        *error = QStringLiteral("setup failed");
        return false;
    }
    Mods mods(catalogUrl(), game);
    if (!mods.isStateValid()) {
        *error = mods.stateError();
        return false;
    }
    return scenario.operation(mods, game, error);
}
} // namespace

class TestLinkedGame : public QObject
{
    Q_OBJECT

private slots:
    void sameOutcomeThroughALink_data();
    void sameOutcomeThroughALink();
};

void TestLinkedGame::sameOutcomeThroughALink_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<bool>("parentLinked");
    QTemporaryDir resources;
    for (const Scenario &scenario : scenarios(resources.path())) {
        QTest::addRow("%s, game folder linked", qPrintable(scenario.name)) << scenario.name << false;
        QTest::addRow("%s, a folder above linked", qPrintable(scenario.name)) << scenario.name << true;
    }
}

// Linked game and library folders are common on Linux: the game folder reached through a link,
// or a folder above it, gives every operation (install, update, removal, layered change, local
// install, repair) exactly the outcome that the plain folder gives, store included.
void TestLinkedGame::sameOutcomeThroughALink()
{
    QFETCH(QString, scenario);
    QFETCH(bool, parentLinked);

    TestGameFolder plain;
    QVERIFY(plain.makeDir(QStringLiteral("game")));
    QString error;
    QVERIFY2(runScenario(scenario, plain.filePath(QStringLiteral("game")), &error), qPrintable(error));

    TestGameFolder linked;
    QVERIFY(linked.makeDir(QStringLiteral("real/game")));
    QString reached;
    if (parentLinked) {
        QVERIFY(linked.makeSymlink(linked.filePath(QStringLiteral("real")), QStringLiteral("up")));
        reached = linked.filePath(QStringLiteral("up/game"));
    } else {
        QVERIFY(linked.makeSymlink(linked.filePath(QStringLiteral("real/game")), QStringLiteral("game")));
        reached = linked.filePath(QStringLiteral("game"));
    }
    error.clear();
    QVERIFY2(runScenario(scenario, reached, &error), qPrintable(error));

    const auto expected = normalized(plain.snapshotOf(QStringLiteral("game")));
    const auto found = normalized(linked.snapshotOf(QStringLiteral("real/game")));
    QVERIFY(expected.contains(QStringLiteral(".zel-mods/state.json")));
    QVERIFY2(found == expected, qPrintable(describeSnapshotDifference(expected, found)));
}

QTEST_GUILESS_MAIN(TestLinkedGame)
#include "tst_linkedgame.moc"
