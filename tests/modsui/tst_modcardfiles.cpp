// The mod card's file-list window against the real engine and a mod service on 127.0.0.1:
// the window, the one request it sends, the rows in both languages, and what a failed or
// late answer leaves.

#include "modsui/moddetaildialog.h"

#include "tests/support/modcardfixture.h"
#include "tests/support/shorttimings.h"

#include <QDialog>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using Peer = ModDetailDialogTestPeer;

namespace {

// `startAlone()` callers and `openAndWait()` share this slug, so a test that does not name a mod
// gets this one by default.
const QString kSlug = QStringLiteral("a");
const QByteArray kFiles = QByteArrayLiteral("/mods/api/files/");
const QString kFailed = QStringLiteral("Не удалось получить список файлов");
// 8 × 1024 × 1024 bytes. A body of exactly this size is still read, as `bodyAtTheCap()` checks,
// and one byte more fails, as two rows of `failures_data()` check.
constexpr qint64 kCap = 8388608;

// Each entry lacks what the other has. The first has no date and a fractional size, the second has
// a date, no size and a path that looks like markup. One answer thus covers both fallbacks, the
// cut fraction and the literal showing of tags.
const QByteArray kTwoFiles =
    R"({"files":[{"path":"Program/x.txt","size":1234567.8},{"path":"<b>y</b>","modified_at":"2024-01-01 10:00"}]})";

QJsonObject mod(const QString &russian = QStringLiteral("Корабли"),
                const QString &english = QStringLiteral("Ship pack"))
{
    return QJsonObject {{"name", russian}, {"name_en", english}};
}

// Keeps only requests under the file-list path, in the order the fixture returns them, so other
// requests the card makes do not disturb the counts. An empty list means no file list was asked
// for.
QList<QByteArray> fileRequests(const ModCardFixture &world)
{
    QList<QByteArray> targets;
    for (const HttpTestRequest &request : world.requestsSinceStart()) {
        if (request.path.startsWith(kFiles))
            targets.append(request.target);
    }
    return targets;
}

// Null when the card has no such child. A closed window is still found until its deferred deletion
// has run, so tests that close it wait for a `QPointer` to clear before calling this again.
QDialog *window(const ModCardFixture &world)
{
    return world.card->findChild<QDialog *>(QStringLiteral("modFilesDialog"));
}

// Needs an open window: the result of `window()` is used without a null check, here and in
// `table()`.
QLabel *status(const ModCardFixture &world)
{
    return window(world)->findChild<QLabel *>(QStringLiteral("modFilesStatus"));
}

QTableWidget *table(const ModCardFixture &world)
{
    return window(world)->findChild<QTableWidget *>(QStringLiteral("modFilesTable"));
}

// Every cell of the row must hold an item, since `item()` returns null for a cell that was never
// filled.
QStringList rowTexts(QTableWidget *table, int row)
{
    QStringList texts;
    for (int column = 0; column < table->columnCount(); ++column)
        texts.append(table->item(row, column)->text());
    return texts;
}

// The card showing the mod, its file-list window open and its answer in.
bool openAndWait(ModCardFixture &world, const QString &language, const QString &slug = kSlug)
{
    world.card->showMod(slug, language);
    world.cardWidget<QPushButton>("modCardFiles")->click();
    // The window must exist as soon as the click returns; if not, the `&&` stops before `status()`
    // would follow a null pointer. Any text other than the loading one ends the wait, a failure
    // message included, which is why `failures()` can use this too. A language other than "en" is
    // compared with the Russian text.
    return window(world) && waitUntil([&world, language] {
               const QString loading = language == QLatin1String("en")
                   ? QStringLiteral("Loading file list…")
                   : QStringLiteral("Загрузка списка файлов…");
               return status(world)->text() != loading;
           });
}

// The card made alone for the mod "a", whose list the service answers with `reply`, and its
// file-list window open with the answer in.
bool openWith(ModCardFixture &world, const HttpTestReply &reply, const QString &language)
{
    world.service.catalog.insert(kSlug, mod());
    world.service.server.route(kFiles + "a", reply);
    world.startAlone();
    return openAndWait(world, language);
}

} // namespace

// Lets `failures_data()` store a reply in a test column and `QFETCH` read it back. The macro has
// to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(HttpTestReply)

class TestModCardFiles : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots one by one, and each test builds its own `ModCardFixture`, so none
    // relies on what an earlier one left.
    void theWindow();
    void englishRows();
    void russianRows();
    void longDateWidensItsColumn();
    void emptyList();
    void secondClickRaises();
    void closedBeforeTheAnswer();
    void anotherModAfterClosing();
    // Paired by name with `failures()`: Qt Test calls this first, then runs `failures()` once for
    // each row.
    void failures_data();
    void failures();
    void bodyAtTheCap();
    void noModShown();
};

void TestModCardFiles::theWindow()
{
    ModCardFixture world;
    world.service.catalog.insert(kSlug, mod());
    HttpTestReply held = HttpTestReply::ok(kTwoFiles);
    // Keeps the answer from completing, so the loading text and the empty table below can be
    // checked without racing the reply.
    held.holdBody = true;
    world.service.server.route(kFiles + "a", held);
    world.startAlone();
    ModDetailDialog &card = *world.card;
    card.showMod(kSlug, QStringLiteral("ru"));
    world.cardWidget<QPushButton>("modCardFiles")->click();

    QDialog *files = window(world);
    QVERIFY(files);
    // The card's own pointer and the child found by object name must be the same dialog.
    QCOMPARE(Peer::fileListWindow(card).data(), files);
    QCOMPARE(files->parent(), &card);
    QVERIFY(files->isVisible());
    QVERIFY(files->isModal());
    QVERIFY(files->testAttribute(Qt::WA_DeleteOnClose));
    // Some Qt versions give dialogs a "?" title-bar button by default, so its absence has to be
    // asked for.
    QVERIFY(!(files->windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(files->windowTitle(), QStringLiteral("Файлы мода · Корабли"));
    QCOMPARE(files->size(), QSize(800, 500));
    QCOMPARE(files->minimumSize(), QSize(600, 350));
    QCOMPARE(files->layout()->contentsMargins(), QMargins(18, 16, 18, 16));
    QCOMPARE(files->layout()->spacing(), 12);
    QCOMPARE(status(world)->text(), QStringLiteral("Загрузка списка файлов…"));

    QTableWidget *list = table(world);
    QCOMPARE(list->columnCount(), 3);
    QCOMPARE(list->rowCount(), 0);
    QStringList headers;
    for (int column = 0; column < 3; ++column)
        headers.append(list->horizontalHeaderItem(column)->text());
    QCOMPARE(headers, QStringList({"Путь", "Дата в архиве", "Размер"}));
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(list->selectionMode(), QAbstractItemView::NoSelection);
    QVERIFY(list->alternatingRowColors());
    QVERIFY(!list->wordWrap());
    QCOMPARE(list->horizontalScrollMode(), QAbstractItemView::ScrollPerPixel);
    QVERIFY(list->verticalHeader()->isHidden());
    QVERIFY(!list->horizontalHeader()->stretchLastSection());
    QCOMPARE(list->horizontalHeader()->minimumSectionSize(), 70);
    QCOMPARE(list->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    // The three widths add up to 740. The 800-wide window less its side margins of 18 leaves 764,
    // so they fit at first; at the minimum width of 600 only 564 is left and the table has to
    // scroll sideways.
    QCOMPARE(list->columnWidth(0), 450);
    QCOMPARE(list->columnWidth(1), 155);
    QCOMPARE(list->columnWidth(2), 135);

    // The click only starts the request, so its arrival at the server has to be waited for.
    QVERIFY(waitUntil([&] { return fileRequests(world).size() == 1; }));
    QCOMPARE(fileRequests(world), QList<QByteArray>({"/mods/api/files/a"}));
    // No header of the card's own.
    QVERIFY(world.service.server.requestsTo(kFiles + "a").value(0).header("Accept").isEmpty());

    // The close button closes and the window goes with it.
    QPushButton *close = nullptr;
    // Found by its caption, which is Russian because the card was shown in "ru".
    for (QPushButton *button : files->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("Закрыть"))
            close = button;
    }
    QVERIFY(close);
    // `WA_DeleteOnClose` deletes through the event loop, not inside `close()`. The `QPointer`
    // turns null at that moment, and `files` must not be used afterwards.
    QPointer<QDialog> gone(files);
    close->click();
    QVERIFY(waitUntil([&] { return gone.isNull(); }));
    QVERIFY(!Peer::fileListWindow(card));
}

void TestModCardFiles::englishRows()
{
    ModCardFixture world;
    QVERIFY(openWith(world, HttpTestReply::ok(kTwoFiles), QStringLiteral("en")));

    QCOMPARE(window(world)->windowTitle(), QStringLiteral("Mod files · Ship pack"));
    QCOMPARE(status(world)->text(), QStringLiteral("Files: 2"));
    QTableWidget *list = table(world);
    QCOMPARE(list->horizontalHeaderItem(1)->text(), QStringLiteral("Date in archive"));
    QCOMPARE(list->rowCount(), 2);
    // The fraction is cut, not rounded: 1234567.8 gives 1,234,567, where rounding would give
    // 1,234,568. A missing date shows as a dash.
    QCOMPARE(rowTexts(list, 0), QStringList({"Program/x.txt", "—", "1,234,567 B"}));
    // A missing size counts as 0, unlike a missing date, and the tags in the path stay visible as
    // text.
    QCOMPARE(rowTexts(list, 1), QStringList({"<b>y</b>", "2024-01-01 10:00", "0 B"}));
    QCOMPARE(list->item(0, 0)->toolTip(), QStringLiteral("Program/x.txt"));
    QCOMPARE(list->item(1, 0)->toolTip(), QStringLiteral("<b>y</b>"));
    // The cast gives both sides the same flags type, which `QCOMPARE` needs.
    QCOMPARE(Qt::Alignment(list->item(0, 2)->textAlignment()), Qt::AlignRight | Qt::AlignVCenter);
    for (int column = 0; column < 3; ++column)
        QVERIFY(!(list->item(0, column)->flags() & Qt::ItemIsEditable));
    // 155 is the least width of the date column; the strict comparison below also asks for some
    // room beyond the bare text.
    QVERIFY(list->columnWidth(1) >= 155);
    QVERIFY(list->columnWidth(1) > list->fontMetrics().horizontalAdvance(QStringLiteral("2024-01-01 10:00")));
}

// A date longer than the column's usual width widens it, so the date is never cut.
void TestModCardFiles::longDateWidensItsColumn()
{
    // 49 characters against the 16 of the usual date, far too many for 155 pixels.
    const QString date = QStringLiteral("2024-01-01 12:00:00 +03:00 (Moscow Standard Time)");
    const QJsonObject answer {{"files", QJsonArray {QJsonObject {{"path", "a"}, {"modified_at", date}}}}};
    ModCardFixture world;
    QVERIFY(openWith(world, HttpTestReply::ok(QJsonDocument(answer).toJson()), QStringLiteral("en")));
    QTableWidget *list = table(world);
    // The date appears exactly as the service sent it, with zone and name.
    QCOMPARE(list->item(0, 1)->text(), date);
    QVERIFY(list->columnWidth(1) > list->fontMetrics().horizontalAdvance(date));
    // The extra width is not taken from the neighbours: path and size keep their starting widths
    // and the table as a whole grows.
    QCOMPARE(list->columnWidth(0), 450);
    QCOMPARE(list->columnWidth(2), 135);
}

void TestModCardFiles::russianRows()
{
    ModCardFixture world;
    QVERIFY(openWith(world, HttpTestReply::ok(kTwoFiles), QStringLiteral("ru")));

    QCOMPARE(status(world)->text(), QStringLiteral("Файлов: 2"));
    // Built with `QLocale` because the Russian group separator is a special space that can differ
    // between Qt's locale data, so a literal would be fragile.
    const QString grouped = QLocale(QLocale::Russian, QLocale::Russia).toString(1234567);
    QCOMPARE(rowTexts(table(world), 0), QStringList({"Program/x.txt", "—", grouped + " Б"}));
    QCOMPARE(rowTexts(table(world), 1), QStringList({"<b>y</b>", "2024-01-01 10:00", "0 Б"}));
}

void TestModCardFiles::emptyList()
{
    ModCardFixture world;
    QVERIFY(openWith(world, HttpTestReply::ok(R"({"files":[]})"), QStringLiteral("ru")));
    // An empty array is a valid answer with a count of zero, distinct from the failure text.
    QCOMPARE(status(world)->text(), QStringLiteral("Файлов: 0"));
    QCOMPARE(table(world)->rowCount(), 0);
}

// The open window comes to the front; nothing more is asked.
void TestModCardFiles::secondClickRaises()
{
    ModCardFixture world;
    QVERIFY(openWith(world, HttpTestReply::ok(kTwoFiles), QStringLiteral("ru")));
    QDialog *first = window(world);

    world.cardWidget<QPushButton>("modCardFiles")->click();
    // Goes straight to the method as well as through the button, so both ways in meet the open
    // window.
    Peer::showFileList(*world.card);
    // Gives anything queued by the two calls a chance to run before its absence is checked.
    runDueEvents();
    // The list's request is the window's child: none on its way, so none was sent again.
    QVERIFY(first->findChildren<ModServiceRequest *>().isEmpty());
    // Counts all matches, since `findChild()` would return the first and hide a duplicate.
    QCOMPARE(world.card->findChildren<QDialog *>(QStringLiteral("modFilesDialog")).size(), 1);
    QCOMPARE(window(world), first);
    QVERIFY(first->isVisible());
    QCOMPARE(fileRequests(world).size(), 1);
}

// Closed while the answer is on its way: the transfer stops and nothing of it is read.
void TestModCardFiles::closedBeforeTheAnswer()
{
    ModCardFixture world;
    world.service.catalog.insert(kSlug, mod());
    HttpTestReply held = HttpTestReply::ok(kTwoFiles);
    held.holdBody = true;
    world.service.server.route(kFiles + "a", held);
    world.startAlone();
    world.card->showMod(kSlug, QStringLiteral("ru"));
    world.cardWidget<QPushButton>("modCardFiles")->click();
    // Closing only after the server has the request makes sure a transfer really is under way.
    QVERIFY(waitUntil([&] { return fileRequests(world).size() == 1; }));

    QPointer<QDialog> files(window(world));
    files->close();
    QVERIFY(waitUntil([&] { return files.isNull(); }));
    QVERIFY(!Peer::fileListWindow(*world.card));
    // Released only once the window is gone, so the rest of the answer comes too late for it.
    world.service.server.releaseHeld();
    QVERIFY(waitUntil([&] { return world.service.server.openConnections() == 0; }));
    QVERIFY(world.card->findChildren<ModServiceRequest *>().isEmpty());
    QVERIFY(!window(world));
}

// After closing, the next window is the shown mod's, with a request of its own.
void TestModCardFiles::anotherModAfterClosing()
{
    ModCardFixture world;
    world.service.catalog.insert(kSlug, mod());
    world.service.catalog.insert("b", mod("Пушки", "Cannons"));
    world.service.server.route(kFiles + "a", HttpTestReply::ok(kTwoFiles));
    world.service.server.route(kFiles + "b",
                               HttpTestReply::ok(R"({"files":[{"path":"Program/c.ini","size":10}]})"));
    world.startAlone();
    QVERIFY(openAndWait(world, QStringLiteral("ru")));
    QPointer<QDialog> first(window(world));
    first->close();
    // Both windows carry the same object name. Without this wait, `window()` could still find the
    // first one and the checks below would read the wrong mod.
    QVERIFY(waitUntil([&] { return first.isNull(); }));

    QVERIFY(openAndWait(world, QStringLiteral("ru"), QStringLiteral("b")));
    QCOMPARE(window(world)->windowTitle(), QStringLiteral("Файлы мода · Пушки"));
    QCOMPARE(table(world)->rowCount(), 1);
    QCOMPARE(table(world)->item(0, 0)->text(), QStringLiteral("Program/c.ini"));
    // One request for each window, in order: the second does not ask for "a" again.
    QCOMPARE(fileRequests(world), QList<QByteArray>({"/mods/api/files/a", "/mods/api/files/b"}));
}

void TestModCardFiles::failures_data()
{
    QTest::addColumn<HttpTestReply>("reply");
    // Zero keeps the fixture's ordinary timings; a positive value replaces the limit.
    QTest::addColumn<int>("timeLimit");
    // The body is a valid list, here and in the next row, so only the status can cause the
    // failure.
    QTest::newRow("HTTP 404") << HttpTestReply::withStatus(404, kTwoFiles) << 0;
    QTest::newRow("HTTP 500") << HttpTestReply::withStatus(500, kTwoFiles) << 0;
    // Padding to 8388609 bytes, one over the cap. Trailing spaces are legal JSON, so the size
    // alone must be the reason for failing.
    QTest::newRow("over the cap") << HttpTestReply::ok(kTwoFiles
                                                       + QByteArray(int(kCap + 1 - kTwoFiles.size()), ' '))
                                  << 0;
    HttpTestReply unannounced =
        HttpTestReply::ok(kTwoFiles + QByteArray(int(kCap + 1 - kTwoFiles.size()), ' '));
    // With no length announced, the excess can only be noticed by counting the bytes that arrive.
    unannounced.announceLength = false;
    QTest::newRow("over the cap, unannounced") << unannounced << 0;
    QTest::newRow("files an object") << HttpTestReply::ok(R"({"files":{}})") << 0;
    QTest::newRow("no files") << HttpTestReply::ok(R"({"paths":[]})") << 0;
    // The right object wrapped in an array: the top level itself has to be an object.
    QTest::newRow("not an object") << HttpTestReply::ok(R"([{"files":[]}])") << 0;
    QTest::newRow("invalid JSON") << HttpTestReply::ok(R"({"files":[)") << 0;
    HttpTestReply silent;
    silent.silent = true;
    QTest::newRow("time-out") << silent << 300;
}

void TestModCardFiles::failures()
{
    QFETCH(HttpTestReply, reply);
    QFETCH(int, timeLimit);
    ModCardFixture world;
    // Set before `openWith()`, which starts the card. The short limit spares the silent row the
    // ordinary wait.
    if (timeLimit > 0)
        world.requestTimings = ShortTimings::modWindowLimit(timeLimit);
    QVERIFY(openWith(world, reply, QStringLiteral("ru")));
    QCOMPARE(status(world)->text(), kFailed);
    // A failure leaves no rows, even where the body held two good entries.
    QCOMPARE(table(world)->rowCount(), 0);
}

void TestModCardFiles::bodyAtTheCap()
{
    ModCardFixture world;
    world.service.catalog.insert(kSlug, mod());
    // Padded with spaces to exactly the cap, 8388608 bytes, the largest body that must still be
    // read.
    world.service.server.route(kFiles + "a",
                               HttpTestReply::ok(kTwoFiles + QByteArray(int(kCap - kTwoFiles.size()), ' ')));
    world.startAlone();
    world.card->showMod(kSlug, QStringLiteral("en"));
    world.cardWidget<QPushButton>("modCardFiles")->click();
    // Waits for the final count itself, with a longer limit than `openAndWait()` sets, since
    // megabytes have to arrive first.
    QVERIFY(waitUntil([&] { return status(world)->text() == QStringLiteral("Files: 2"); }, 20000));
}

// Before any mod is shown the button opens nothing.
void TestModCardFiles::noModShown()
{
    ModCardFixture world;
    world.startAlone();
    // Called directly, with no `showMod()` before it, so the method itself has to refuse.
    Peer::showFileList(*world.card);
    QVERIFY(!window(world));
    QVERIFY(!Peer::fileListWindow(*world.card));
    runDueEvents();
    QVERIFY(world.card->findChildren<ModServiceRequest *>().isEmpty());
    QVERIFY(fileRequests(world).isEmpty());
}

// Supplies `main()` with the application object that widgets need. The include below is required
// because the `Q_OBJECT` class is defined in this source file, not in a header.
QTEST_MAIN(TestModCardFiles)
#include "tst_modcardfiles.moc"
