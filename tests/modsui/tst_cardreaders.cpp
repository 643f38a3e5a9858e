// The mod card's readers of the service's comment pages and file lists, without widgets:
// which answers are pages or lists, what a page's counters read as, the walk of a reply tree
// in reading order with its depths, and the shortened dates and file sizes.

#include "modsui/commentthreads.h"
#include "modsui/filelist.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QtTest>

namespace {

// Leaves the replies key out when there are none, so a leaf comment has no such key at all; the
// innermost comment of chain() covers the other form, an empty array.
QJsonObject comment(const QString &username, const QJsonArray &replies = QJsonArray())
{
    QJsonObject object {{"username", username}, {"created_at", "2024-05-01T12:34:56Z"}, {"body", "x"}};
    if (!replies.isEmpty())
        object.insert("replies", replies);
    return object;
}

// Joins the rows as name:depth pairs, such as "a:0 a1:1", so one comparison checks order and depth
// together and a failure prints the whole walk.
QString walk(const QVector<CommentRow> &rows)
{
    QStringList shown;
    for (const CommentRow &row : rows)
        shown.append(QStringLiteral("%1:%2").arg(row.username).arg(row.depth));
    return shown.join(QLatin1Char(' '));
}

// A reply chain `depth` levels below one thread, written as text: building it as
// QJsonObjects would copy the whole chain at every level.
QByteArray chain(int depth)
{
    // Opens depth + 1 comments and then closes as many: chain(1) is u0, whose replies hold u1,
    // whose replies are an empty array.
    QByteArray text = "{\"comments\":[";
    for (int level = 0; level <= depth; ++level)
        text += "{\"username\":\"u" + QByteArray::number(level) + "\",\"replies\":[";
    for (int level = 0; level <= depth; ++level)
        text += "]}";
    return text + "]}";
}

} // namespace

// Keeps no fields, so no test depends on what another left behind. Qt Test pairs a slot with the
// one of the same name ending in _data and runs it once for each row added there.
class TestCardReaders : public QObject
{
    Q_OBJECT

private slots:
    void commentPage_data();
    void commentPage();
    void walkOrder();
    void walkFields();
    void deepThread();
    void shortDateTime_data();
    void shortDateTime();
    void fileList_data();
    void fileList();
    void fileRows();
    void sizeText_data();
    void sizeText();
};

// For rows that are not pages the test returns before it reads the four numbers, so their zeros
// only fill the columns.
void TestCardReaders::commentPage_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("good");
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("totalThreads");
    QTest::addColumn<int>("totalComments");

    QTest::newRow("full") << QByteArray(
        R"({"comments":[{},{}],"pages":2,"total_threads":3,"total_comments":10})")
                          << true << 2 << 2 << 3 << 10;
    QTest::newRow("counters missing") << QByteArray(R"({"comments":[]})") << true << 0 << 0 << 0 << 0;
    // A bad counter does not spoil the page: a fraction, a number sent as text and 3e10, which is
    // past the range of int, each read as 0, while the one thread still counts.
    QTest::newRow("counters not whole")
        << QByteArray(R"({"comments":[{}],"pages":2.5,"total_threads":"3","total_comments":3e10})") << true
        << 1 << 0 << 0 << 0;
    QTest::newRow("invalid JSON") << QByteArray(R"({"comments":[)") << false << 0 << 0 << 0 << 0;
    QTest::newRow("empty") << QByteArray() << false << 0 << 0 << 0 << 0;
    QTest::newRow("array") << QByteArray(R"([{"comments":[]}])") << false << 0 << 0 << 0 << 0;
    QTest::newRow("no comments") << QByteArray(R"({"pages":1})") << false << 0 << 0 << 0 << 0;
    QTest::newRow("comments an object") << QByteArray(R"({"comments":{}})") << false << 0 << 0 << 0 << 0;
    QTest::newRow("comments null") << QByteArray(R"({"comments":null})") << false << 0 << 0 << 0 << 0;
}

void TestCardReaders::commentPage()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, good);
    CommentPage page;
    // A value that no row expects: if it is still there after a failed read, the reader did not
    // touch the page's counter.
    page.pages = -7;
    QCOMPARE(CommentThreads::readPage(body, &page), good);
    if (!good) {
        QCOMPARE(page.pages, -7);
        return;
    }
    QTEST(int(page.comments.size()), "threads");
    QTEST(page.pages, "pages");
    QTEST(page.totalThreads, "totalThreads");
    QTEST(page.totalComments, "totalComments");
}

// Each thread, then its replies, each followed by its own, siblings in the service's order.
void TestCardReaders::walkOrder()
{
    const QJsonArray threads {
        comment("a", {comment("a1", {comment("a1x"), comment("a1y")}), comment("a2")}),
        comment("b"),
        comment("c", {comment("c1")}),
    };
    QCOMPARE(walk(CommentThreads::rows(threads)), QStringLiteral("a:0 a1:1 a1x:2 a1y:2 a2:1 b:0 c:0 c1:1"));
    QVERIFY(CommentThreads::rows(QJsonArray()).isEmpty());
}

void TestCardReaders::walkFields()
{
    // The markup and the line break must come through as they are, neither escaped nor stripped;
    // both stamps lose their seconds and the T.
    QJsonObject edited {{"username", "<b>Anna</b>"},
                        {"created_at", "2024-05-01T12:34:56Z"},
                        {"body", "<i>x</i>\nline"},
                        {"updated_at", "2024-05-02T08:09:10Z"}};
    // Not objects and replies that are no array count as comments without texts or replies.
    const QJsonArray threads {edited, 5, QJsonObject {{"username", 7}, {"replies", QJsonObject()}}};
    const QVector<CommentRow> rows = CommentThreads::rows(threads);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).username, QStringLiteral("<b>Anna</b>"));
    QCOMPARE(rows.at(0).created, QStringLiteral("2024-05-01 12:34"));
    QCOMPARE(rows.at(0).body, QStringLiteral("<i>x</i>\nline"));
    QCOMPARE(rows.at(0).edited, QStringLiteral("2024-05-02 08:09"));
    // Rows 1 and 2 come from the bare 5 and from the object with a numeric username. They keep
    // their places instead of being dropped, so row indexes still match the array.
    for (int i : {1, 2}) {
        QVERIFY(rows.at(i).username.isEmpty());
        QVERIFY(rows.at(i).created.isEmpty());
        QVERIFY(rows.at(i).body.isEmpty());
        QVERIFY(rows.at(i).edited.isEmpty());
        QCOMPARE(rows.at(i).depth, 0);
    }
}

// As deep as the JSON parser lets a document be: every level a row, none of it on the
// stack of the walk.
void TestCardReaders::deepThread()
{
    // Each comment nests an object and an array within the outer object and its comments array: 2
    // + 2 * 481 = 964 levels, under the 1024 that Qt's parser accepts. The 600 used below needs
    // 1204.
    const int depth = 480;
    CommentPage page;
    QVERIFY(CommentThreads::readPage(chain(depth), &page));
    const QVector<CommentRow> rows = CommentThreads::rows(page.comments);
    QCOMPARE(rows.size(), depth + 1);
    for (int level = 0; level <= depth; ++level) {
        QCOMPARE(rows.at(level).depth, level);
        QCOMPARE(rows.at(level).username, QStringLiteral("u%1").arg(level));
    }
    // One level past the parser's limit is no document at all.
    QVERIFY(!CommentThreads::readPage(chain(600), &page));
}

void TestCardReaders::shortDateTime_data()
{
    QTest::addColumn<QString>("stamp");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ISO") << "2024-05-01T12:34:56Z"
                         << "2024-05-01 12:34";
    // The offset is dropped, not applied: 12:34 at +03:00 stays 12:34.
    QTest::newRow("with zone") << "2024-05-01T12:34:56+03:00"
                               << "2024-05-01 12:34";
    QTest::newRow("blank already") << "2024-05-01 12:34:56"
                                   << "2024-05-01 12:34";
    QTest::newRow("date only") << "2024-05-01"
                               << "2024-05-01";
    QTest::newRow("empty") << ""
                           << "";
}

void TestCardReaders::shortDateTime()
{
    QFETCH(QString, stamp);
    QTEST(CommentThreads::shortDateTime(stamp), "shown");
}

void TestCardReaders::fileList_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("rows"); // -1: not a list
    QTest::newRow("two") << QByteArray(R"({"files":[{"path":"a"},{"path":"b"}]})") << 2;
    QTest::newRow("empty") << QByteArray(R"({"files":[]})") << 0;
    QTest::newRow("files an object") << QByteArray(R"({"files":{}})") << -1;
    QTest::newRow("no files") << QByteArray(R"({"file":[]})") << -1;
    QTest::newRow("array") << QByteArray(R"([])") << -1;
    QTest::newRow("invalid JSON") << QByteArray(R"({"files":[})") << -1;
    QTest::newRow("empty body") << QByteArray() << -1;
}

void TestCardReaders::fileList()
{
    QFETCH(QByteArray, body);
    QFETCH(int, rows);
    // Three blank rows wait in the output: a failed read must leave all three, and a good one must
    // replace them, so "two" ends with 2 rows, not 5.
    QVector<FileListRow> read(3);
    QCOMPARE(FileList::read(body, &read), rows >= 0);
    QCOMPARE(read.size(), rows >= 0 ? rows : 3);
}

void TestCardReaders::fileRows()
{
    const QByteArray body = R"({"files":[
        {"path":"Program/x.txt","size":1234567.8},
        {"path":"<b>y</b>","modified_at":"2024-01-01 10:00"},
        {"path":"z","size":"12","modified_at":""},
        {"path":"n","size":-0.5},
        7
    ]})";
    QVector<FileListRow> rows;
    QVERIFY(FileList::read(body, &rows));
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows.at(0).path, QStringLiteral("Program/x.txt"));
    QVERIFY(rows.at(0).modified.isEmpty());
    // The fraction is cut off, not rounded: 1234567.8 gives 1234567, where rounding would give
    // 1234568.
    QCOMPARE(rows.at(0).size, 1234567.0);
    QCOMPARE(rows.at(1).path, QStringLiteral("<b>y</b>"));
    QCOMPARE(rows.at(1).modified, QStringLiteral("2024-01-01 10:00"));
    QCOMPARE(rows.at(1).size, 0.0);
    QCOMPARE(rows.at(2).size, 0.0);
    // Cutting -0.5 towards zero can leave a negative zero in a double; the text must still carry
    // no minus sign.
    QCOMPARE(FileList::sizeText(rows.at(3).size, "en"), QStringLiteral("0 B"));
    // The bare 7 still makes a row, blank and of size 0, which is why the count above is 5.
    QVERIFY(rows.at(4).path.isEmpty());
    QCOMPARE(rows.at(4).size, 0.0);
}

void TestCardReaders::sizeText_data()
{
    // The Russian grouping character is part of Qt's locale data, so the expected texts are built
    // with QLocale instead of being written out.
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QTest::addColumn<double>("bytes");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("shown");
    QTest::newRow("en grouping") << 1234567.0 << "en"
                                 << "1,234,567 B";
    QTest::newRow("en small") << 999.0 << "en"
                              << "999 B";
    QTest::newRow("en zero") << 0.0 << "en"
                             << "0 B";
    QTest::newRow("ru grouping") << 1234567.0 << "ru" << russian.toString(1234567) + " Б";
    // A language other than "en" gets the Russian form, both the grouping and the unit.
    QTest::newRow("other language") << 1234567.0 << "de" << russian.toString(1234567) + " Б";
    // 1e20 is beyond even an unsigned 64-bit integer, about 1.8e19, so the size has to be
    // formatted without passing through one.
    QTest::newRow("past 64 bits") << 1e20 << "en"
                                  << "100,000,000,000,000,000,000 B";
    QTest::newRow("negative") << -2048.0 << "en"
                              << "-2,048 B";
}

void TestCardReaders::sizeText()
{
    QFETCH(double, bytes);
    QFETCH(QString, language);
    QTEST(FileList::sizeText(bytes, language), "shown");
}

// Runs on a QCoreApplication, without a GUI platform; a test here that needs widgets would need
// another main.
QTEST_GUILESS_MAIN(TestCardReaders)
#include "tst_cardreaders.moc"
