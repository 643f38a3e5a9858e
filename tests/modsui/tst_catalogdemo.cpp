// The catalog table filled from the demo mod service, as a newcomer sees it: every demo mod
// listed with its own icon, two of them installed, versions, ratings and statuses whole in
// their columns in both languages. With ZEL_LOOK_PNG_DIR set, the renders are kept for a person to look at.

#include "modsui/modswindow.h"

#include "modsui/modservicerequest.h"
#include "mods/mods.h"
#include "tests/support/eventwait.h"
#include "tests/support/modswindowtestpeer.h"
#include "tests/support/pixels.h"
#include "tools/demoservices.h"
#include "tools/samplegame.h"
#include "ui/marineui.h"

#include <QHeaderView>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Peer = ModsWindowTestPeer;

class TestCatalogDemo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void filledTable();

private:
    QTemporaryDir folder;
    DemoServices services;
};

void TestCatalogDemo::initTestCase()
{
    QVERIFY(folder.isValid());
    QString error;
    QVERIFY2(SampleGame::create(folder.path(), &error), qPrintable(error));
    QVERIFY2(services.start(0, &error), qPrintable(error));
}

void TestCatalogDemo::filledTable()
{
    MarineUi::ScriptedMessages messages;
    Mods mods(services.catalogUrl(), folder.path());
    mods.setLocalGameVersion(SampleGame::kVersion);
    ModsWindow window(&mods);
    QSignalSpy statuses(&mods, &Mods::catalogStatus);
    window.reload();
    QVERIFY(waitUntil([&] { return statuses.count() >= 1; }));
    QCOMPARE(statuses.at(0).at(0).toString(), QString());

    QSignalSpy finished(&mods, &Mods::operationFinished);
    const QStringList installs {QStringLiteral("sea-charts"), QStringLiteral("old-cannons")};
    for (const QString &slug : installs) {
        mods.install(slug);
        QVERIFY(waitUntil([&] { return finished.count() == installs.indexOf(slug) + 1; }, 30000));
        QVERIFY2(finished.last().at(1).toBool(), qPrintable(finished.last().at(2).toString()));
    }
    QVERIFY(waitUntil([&] { return window.findChildren<ModServiceRequest *>().isEmpty(); }, 20000));

    QTableWidget *table = window.findChild<QTableWidget *>(QStringLiteral("modsTable"));
    const QJsonObject catalog = services.content().catalog();
    QCOMPARE(table->rowCount(), catalog.size());
    for (auto it = catalog.begin(); it != catalog.end(); ++it) {
        const QString icon = it.value().toObject().value(QStringLiteral("icon")).toString();
        if (!icon.isEmpty())
            QVERIFY2(Peer::iconCache(window).contains(icon), qPrintable(icon));
    }

    // The smallest window first, as on the offscreen screen of 800x600, then the largest.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    keepForReview(window.grab().toImage(), QStringLiteral("catalog-table-small-ru"));
    window.resize(1500, 930);
    for (const QString &language : {QStringLiteral("ru"), QStringLiteral("en")}) {
        window.setLanguage(language);
        QCoreApplication::processEvents();
        keepForReview(window.grab().toImage(), QStringLiteral("catalog-table-") + language);

        // Versions, ratings and statuses show whole; a name too long for its column is cut
        // short, and its tooltip holds it whole.
        QHeaderView *header = table->horizontalHeader();
        const QFontMetrics metrics(table->font());
        for (int row = 0; row < table->rowCount(); ++row) {
            QCOMPARE(table->item(row, 1)->toolTip(),
                     table->item(row, 1)->text().remove(QStringLiteral("● ")));
            for (int column = 3; column <= 5; ++column) {
                const QString text = table->item(row, column)->text();
                const int needed = metrics.horizontalAdvance(text) + 2 * 5;
                QVERIFY2(needed <= header->sectionSize(column),
                         qPrintable(QStringLiteral("%1 (%2 of %3 pixels)")
                                        .arg(text)
                                        .arg(needed)
                                        .arg(header->sectionSize(column))));
            }
        }
    }
}

QTEST_MAIN(TestCatalogDemo)
#include "tst_catalogdemo.moc"
