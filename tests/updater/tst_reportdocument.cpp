#include "updater/reportdocument.h"
#include "updater/updater.h"

#include "tests/support/gamefolder.h"
#include "tests/support/reportrecorder.h"

#include <QtTest>

// The updater's logs without a view: their lines are the blocks a text view showing the same
// paragraphs holds (app/tst_updaterviews compares the two), since the game update's report is
// read from the log; every change reaches the updater's output as it is made.
class TestReportDocument : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void clearedWithItsOutput();
};

void TestReportDocument::lines_data()
{
    QTest::addColumn<QStringList>("paragraphs");
    QTest::addColumn<QStringList>("lines");

    const QChar paragraphSeparator(QChar::ParagraphSeparator);
    const QChar lineSeparator(QChar::LineSeparator);
    QTest::newRow("none") << QStringList() << QStringList {QString()};
    QTest::newRow("plain lines") << QStringList {"Загрузка...", "Обновлено 3 файлов"}
                                 << QStringList {"Загрузка...", "Обновлено 3 файлов"};
    QTest::newRow("a version's line break")
        << QStringList {"zelmora.ru\n", "Текущая версия: v1.2.3.4 (01.01.2026)\n"}
        << QStringList {"zelmora.ru", "", "Текущая версия: v1.2.3.4 (01.01.2026)", ""};
    QTest::newRow("empty first paragraphs")
        << QStringList {QString(), QString(), "first"} << QStringList {"first"};
    QTest::newRow("empty after text")
        << QStringList {"first", QString(), QString()} << QStringList {"first", "", ""};
    // A line separator stays inside its line, as in a view's block.
    QTest::newRow("every separator")
        << QStringList {"a\r\nb\rc\nd", "e" + QString(paragraphSeparator) + "f" + lineSeparator + "g"}
        << QStringList {"a", "b", "c", "d", "e", "f" + QString(lineSeparator) + "g"};
    QTest::newRow("\\r\\n at the end") << QStringList {"a\r\n", "\n\n"} << QStringList {"a", "", "", "", ""};
    QTest::newRow("markup stays text") << QStringList {"<b>x</b><img src=\"y\">", "&amp;"}
                                       << QStringList {"<b>x</b><img src=\"y\">", "&amp;"};
}

void TestReportDocument::lines()
{
    QFETCH(QStringList, paragraphs);
    QFETCH(QStringList, lines);
    TestGameFolder game;
    QVERIFY(game.isValid());
    Updater updater(game.path());
    ReportRecorder report(updater);
    for (const QString &paragraph : qAsConst(paragraphs))
        updater.report(Updater::Log::Game, paragraph);

    const ReportDocument &log = updater.logDocument(Updater::Log::Game);
    QCOMPARE(log.linesFrom(0), lines);
    QCOMPARE(log.lineCount(), lines.size());
    QCOMPARE(log.isEmpty(), lines == QStringList {QString()});
    QCOMPARE(log.linesFrom(1), lines.mid(1));
    QCOMPARE(log.paragraphs().size(), paragraphs.size());
    for (int i = 0; i < paragraphs.size(); ++i) {
        QCOMPARE(log.paragraphs().at(i).text, paragraphs.at(i));
        QCOMPARE(log.paragraphs().at(i).look, ReportDocument::Look::Text);
    }
    // The output got every paragraph as it came.
    QCOMPARE(report.document(Updater::Log::Game).paragraphs(), log.paragraphs());
    // The other log is not written to.
    QVERIFY(updater.logDocument(Updater::Log::Launcher).paragraphs().isEmpty());
    QVERIFY(report.document(Updater::Log::Launcher).paragraphs().isEmpty());
}

void TestReportDocument::clearedWithItsOutput()
{
    TestGameFolder game;
    QVERIFY(game.isValid());
    Updater updater(game.path());
    ReportRecorder report(updater);
    updater.report(Updater::Log::Game, QStringLiteral("game\nline"));
    updater.report(Updater::Log::Launcher, QStringLiteral("launcher"));

    updater.clearLog(Updater::Log::Game);
    QVERIFY(updater.logDocument(Updater::Log::Game).isEmpty());
    QCOMPARE(updater.logDocument(Updater::Log::Game).lineCount(), 1);
    QVERIFY(updater.logDocument(Updater::Log::Game).paragraphs().isEmpty());
    QCOMPARE(report.plainText(Updater::Log::Game), QString());
    QCOMPARE(updater.logDocument(Updater::Log::Launcher).linesFrom(0),
             QStringList {QStringLiteral("launcher")});
    QCOMPARE(report.plainText(Updater::Log::Launcher), QStringLiteral("launcher"));

    updater.report(Updater::Log::Game, QStringLiteral("again"));
    QCOMPARE(updater.logDocument(Updater::Log::Game).linesFrom(0), QStringList {QStringLiteral("again")});
    QCOMPARE(report.plainText(Updater::Log::Game), QStringLiteral("again"));
    // What the log showed before it was cleared is still in the record of its pages.
    QCOMPARE(report.lines(Updater::Log::Game), QStringList({"game", "line", "again"}));
}

QTEST_MAIN(TestReportDocument)
#include "tst_reportdocument.moc"
