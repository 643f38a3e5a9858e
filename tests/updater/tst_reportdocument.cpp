#include "updater/reportdocument.h"
#include "updater/updater.h"

#include "tests/support/gamefolder.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

// The updater's logs without a view: the lines they hold must be the blocks a view showing the
// same paragraphs holds, since the game update's report is read from the log.
class TestReportDocument : public QObject
{
    Q_OBJECT

private slots:
    void linesAsAViewHoldsThem_data();
    void linesAsAViewHoldsThem();
    void clearedWithItsView();
};

namespace {
QStringList blocksOf(const QTextDocument *document)
{
    QStringList blocks;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        blocks.append(block.text());
    return blocks;
}
} // namespace

void TestReportDocument::linesAsAViewHoldsThem_data()
{
    QTest::addColumn<QStringList>("paragraphs");

    QTest::newRow("none") << QStringList();
    QTest::newRow("plain lines") << QStringList {QStringLiteral("Загрузка..."),
                                                 QStringLiteral("Обновлено 3 файлов")};
    QTest::newRow("a version's line break") << QStringList {
        QStringLiteral("zelmora.ru\n"), QStringLiteral("Текущая версия: v1.2.3.4 (01.01.2026)\n")};
    QTest::newRow("empty first paragraphs") << QStringList {QString(), QString(), QStringLiteral("first")};
    QTest::newRow("empty after text") << QStringList {QStringLiteral("first"), QString(), QString()};
    QTest::newRow("every separator") << QStringList {QStringLiteral("a\r\nb\rc\nd"),
                                                     QStringLiteral("e") + QChar(QChar::ParagraphSeparator)
                                                         + QStringLiteral("f") + QChar(QChar::LineSeparator)
                                                         + QStringLiteral("g")};
    QTest::newRow("\\r\\n at the end") << QStringList {QStringLiteral("a\r\n"), QStringLiteral("\n\n")};
    QTest::newRow("markup stays text")
        << QStringList {QStringLiteral("<b>x</b><img src=\"y\">"), QStringLiteral("&amp;")};
}

void TestReportDocument::linesAsAViewHoldsThem()
{
    QFETCH(QStringList, paragraphs);
    TestGameFolder game;
    QVERIFY(game.isValid());
    Updater updater(game.path());
    QTextEdit view;
    QVERIFY(updater.setGameTextWidget(&view));
    for (const QString &paragraph : qAsConst(paragraphs))
        updater.report(Updater::Log::Game, paragraph);

    const ReportDocument &log = updater.logDocument(Updater::Log::Game);
    const QStringList blocks = blocksOf(view.document());
    QCOMPARE(log.linesFrom(0), blocks);
    QCOMPARE(log.lineCount(), view.document()->blockCount());
    QCOMPARE(log.isEmpty(), view.document()->isEmpty());
    QCOMPARE(log.linesFrom(1), blocks.mid(1));
    QCOMPARE(log.paragraphs().size(), paragraphs.size());
    for (int i = 0; i < paragraphs.size(); ++i)
        QCOMPARE(log.paragraphs().at(i).text, paragraphs.at(i));
    // The other log is not written to.
    QVERIFY(updater.logDocument(Updater::Log::Launcher).paragraphs().isEmpty());
}

void TestReportDocument::clearedWithItsView()
{
    TestGameFolder game;
    QVERIFY(game.isValid());
    Updater updater(game.path());
    QTextEdit gameView;
    QTextEdit launcherView;
    QVERIFY(updater.setGameTextWidget(&gameView));
    QVERIFY(updater.setLaunchTextWidget(&launcherView));
    updater.report(Updater::Log::Game, QStringLiteral("game\nline"));
    updater.report(Updater::Log::Launcher, QStringLiteral("launcher"));

    updater.clearLog(Updater::Log::Game);
    QVERIFY(updater.logDocument(Updater::Log::Game).isEmpty());
    QCOMPARE(updater.logDocument(Updater::Log::Game).lineCount(), 1);
    QVERIFY(updater.logDocument(Updater::Log::Game).paragraphs().isEmpty());
    QVERIFY(gameView.document()->isEmpty());
    QCOMPARE(updater.logDocument(Updater::Log::Launcher).linesFrom(0),
             QStringList {QStringLiteral("launcher")});
    QCOMPARE(launcherView.toPlainText(), QStringLiteral("launcher"));

    updater.report(Updater::Log::Game, QStringLiteral("again"));
    QCOMPARE(updater.logDocument(Updater::Log::Game).linesFrom(0), QStringList {QStringLiteral("again")});
    QCOMPARE(blocksOf(gameView.document()), QStringList {QStringLiteral("again")});
}

QTEST_MAIN(TestReportDocument)
#include "tst_reportdocument.moc"
