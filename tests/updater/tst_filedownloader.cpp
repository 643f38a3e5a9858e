/*
 * Runs FileDownloader against a local HTTP server that answers well, badly, slowly or not at all.
 * A test gives the server a reply for a path, starts a download into memory or into a file, and
 * turns the event loop until the spies in Outcomes have caught a signal. It then looks at the
 * signals, the data in memory, the file on disk and what the server saw. Server and folder are
 * made anew for each test row, so request counts and files start from nothing. Spies have to be
 * attached before a download starts, since an error can arrive inside the starting call.
 */
#include "updater/filedownloader.h"

#include "tests/support/eventwait.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/httptestserver.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Lets whole replies travel as a test column, so a row can describe the server's behaviour.
Q_DECLARE_METATYPE(HttpTestReply)

namespace {
using Headers = QMap<QByteArray, QByteArray>;

// The fixed seed gives the same bytes on every run, so a failure can be repeated. Varied bytes
// also show a block that was lost, doubled or swapped, which a body of one repeated letter could
// hide.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(20260311);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(generator.generate());
    return bytes;
}

// Gives an empty array both for an empty file and for one that cannot be opened; where the
// difference matters, check QFile::exists() as well.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every signal of one downloader, in the order they came.
struct Outcomes
{
    explicit Outcomes(FileDownloader &downloader)
        : downloaded(&downloader, &FileDownloader::downloaded)
        , errors(&downloader, &FileDownloader::errorOccurred)
        , files(&downloader, &FileDownloader::fileDownloadedWithHeaders)
    {
    }
    // Sums successes and errors, so waiting on it ends with either, and a total of 1 also rules
    // out a second signal of another kind.
    int count() const { return downloaded.count() + errors.count() + files.count(); }
    QString error() const { return errors.isEmpty() ? QString() : errors.last().at(0).toString(); }

    QSignalSpy downloaded;
    QSignalSpy errors;
    QSignalSpy files;
};

// Runs the event loop a while longer, so that a second signal would have arrived by then.
void settle(int milliseconds = 300)
{
    // The clock is meant to end this wait; the extra second keeps waitUntil()'s own limit from
    // coming first.
    QElapsedTimer clock;
    clock.start();
    waitUntil([&] { return clock.elapsed() >= milliseconds; }, milliseconds + 1000);
}
} // namespace

class TestFileDownloader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void outcomes_data();
    void outcomes();
    void limits_data();
    void limits();
    void unopenableTarget();
    void cancelMidBody();
    void cancelWhenIdle();
    void secondStartWins_data();
    void secondStartWins();
    void progressBar();
    void barFigures_data();
    void barFigures();

private:
    std::unique_ptr<HttpTestServer> server;
    std::unique_ptr<QTemporaryDir> folder;
};

void TestFileDownloader::initTestCase()
{
    // QSignalSpy can record the header map of fileDownloadedWithHeaders only if its type is
    // registered; outcomes() later takes the map back out of the spy with value<Headers>().
    qRegisterMetaType<Headers>("QMap<QByteArray,QByteArray>");
}

void TestFileDownloader::init()
{
    // Qt Test calls init() and cleanup() around every data row, not just around every slot.
    server = std::make_unique<HttpTestServer>();
    QVERIFY(server->listen());
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
}

void TestFileDownloader::cleanup()
{
    server.reset();
    folder.reset();
}

void TestFileDownloader::outcomes_data()
{
    QTest::addColumn<bool>("toFile");
    QTest::addColumn<HttpTestReply>("reply");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("errorPart"); // a part of the error text, "%1" for the target path
    QTest::addColumn<qint64>("fileSizeLimit"); // 0 for none

    const QByteArray small = "{\"answer\": 42}";
    const QByteArray threeMiB = randomBytes(3 * 1024 * 1024);

    QTest::newRow("memory: success") << false << HttpTestReply::ok(small) << true << QString() << qint64(0);
    QTest::newRow("memory: 404") << false << HttpTestReply::withStatus(404, "404 Not Found") << false
                                 << "Not Found" << qint64(0);
    QTest::newRow("memory: 500") << false << HttpTestReply::withStatus(500, "boom") << false
                                 << "Internal Server Error" << qint64(0);
    // Redirects are not followed: a 301 ends as an error naming the status, even when it brings a
    // body that could be taken for an answer.
    QTest::newRow("memory: 301 with a body")
        << false << HttpTestReply::withStatus(301, "{\"moved\": true}").header("Location", "/elsewhere")
        << false << "301" << qint64(0);
    // A 204 is a success in HTTP, yet it brings no document and has to end as an error.
    QTest::newRow("memory: 204 without a body")
        << false << HttpTestReply::withStatus(204) << false << "204" << qint64(0);
    HttpTestReply cut = HttpTestReply::ok(QByteArray(100000, 'c'));
    cut.closeAfterBytes = 40000;
    // Rows with an empty errorPart ask only that an error comes, whatever its wording.
    QTest::newRow("memory: cut short of Content-Length") << false << cut << false << QString() << qint64(0);
    HttpTestReply bodiless = cut;
    bodiless.closeAfterBytes = 0;
    QTest::newRow("memory: nothing after the headers")
        << false << bodiless << false << QString() << qint64(0);
    HttpTestReply silent;
    silent.silent = true;
    QTest::newRow("memory: silence") << false << silent << false << "Сервис не ответил вовремя" << qint64(0);
    HttpTestReply huge;
    // One byte above the cap must fail, while the row with exactly the cap must succeed: the limit
    // itself is still allowed.
    huge.generatedBodySize = FileDownloader::kMemoryCap + 1;
    QTest::newRow("memory: past the cap") << false << huge << false << "larger than" << qint64(0);
    // With no length announced, the excess can be noticed only by counting the bytes as they
    // arrive.
    HttpTestReply hugeUnannounced = huge;
    hugeUnannounced.announceLength = false;
    hugeUnannounced.generatedBodySize = 3 * FileDownloader::kMemoryCap;
    QTest::newRow("memory: past the cap, no length")
        << false << hugeUnannounced << false << "larger than" << qint64(0);
    HttpTestReply exactlyCap;
    exactlyCap.generatedBodySize = FileDownloader::kMemoryCap;
    QTest::newRow("memory: exactly the cap") << false << exactlyCap << true << QString() << qint64(0);

    // The checksum is here to be passed on as a header; this test compares the file with the body
    // byte by byte and does not use the sum for it.
    const QByteArray md5 = QCryptographicHash::hash(threeMiB, QCryptographicHash::Md5).toHex();
    QTest::newRow("file: 3 MiB with headers") << true
                                              << HttpTestReply::ok(threeMiB, "application/zip")
                                                     .header("X-File-Checksum", md5)
                                                     .header("X-File-Name", "patch.zip")
                                                     .header("x-lower-case", "kept")
                                              << true << QString() << qint64(0);
    QTest::newRow("file: 404") << true << HttpTestReply::withStatus(404, "404 Not Found") << false
                               << "Not Found" << qint64(0);
    QTest::newRow("file: 301 with a body")
        << true << HttpTestReply::withStatus(301, "moved").header("Location", "/elsewhere") << false << "301"
        << qint64(0);
    HttpTestReply fileCut = HttpTestReply::ok(threeMiB);
    fileCut.closeAfterBytes = 1024 * 1024;
    QTest::newRow("file: cut short") << true << fileCut << false << QString() << qint64(0);
    // 3145727 of 3145728 bytes arrive, the smallest loss there can be, and it still must not pass
    // for a finished file.
    HttpTestReply oneShort = HttpTestReply::ok(threeMiB);
    oneShort.closeAfterBytes = threeMiB.size() - 1;
    QTest::newRow("file: one byte short") << true << oneShort << false << QString() << qint64(0);
    // The limit of 1048676 bytes falls in the middle of the transfer, so a write fails while data
    // is still coming in.
    QTest::newRow("file: disk full") << true << HttpTestReply::ok(threeMiB) << false
                                     << "Cannot write file: %1" << qint64(1024 * 1024 + 100);
    // Only the very last byte does not fit, so the error may show up as late as the final write or
    // flush, and must still be reported.
    QTest::newRow("file: disk full at the last byte")
        << true << HttpTestReply::ok(threeMiB) << false << "Cannot write file: %1"
        << qint64(threeMiB.size() - 1);
}

// One request, one outcome: exactly one signal, and a failure never touches what an earlier
// success left.
void TestFileDownloader::outcomes()
{
    QFETCH(bool, toFile);
    QFETCH(HttpTestReply, reply);
    QFETCH(bool, success);
    QFETCH(QString, errorPart);
    QFETCH(qint64, fileSizeLimit);

    // A first successful download puts a known body in memory. The same downloader is then used
    // for the row's request, which shows whether a failure or a file download disturbs that body.
    FileDownloader downloader(server->url("/previous"));
    Outcomes outcomes(downloader);
    server->route("/previous", HttpTestReply::ok("previous body"));
    downloader.downloadUrl();
    QVERIFY(waitUntil([&] { return outcomes.count() == 1; }));
    QCOMPARE(outcomes.downloaded.count(), 1);
    // Without this the first success would stay in the count, and the wait below would end at
    // once.
    outcomes.downloaded.clear();

    server->route("/answer", reply);
    downloader.setDownloadUrl(server->url("/answer"));
    // The downloads folder does not exist in the new temporary folder; the downloader has to
    // create it.
    const QString target = folder->filePath(QStringLiteral("downloads/answer.bin"));
    {
        // The limit is declared in this block so that it is in place before the download starts
        // and its object is gone before the checks that follow.
        std::unique_ptr<FileSizeLimit> limit;
        if (fileSizeLimit > 0)
            limit = std::make_unique<FileSizeLimit>(rlim_t(fileSizeLimit));
        if (toFile)
            downloader.downloadToFile(target);
        else
            downloader.downloadUrl();
        // Waits for more than 0 and not for exactly 1, so that two signals arriving together reach
        // the count check below instead of running into the time-out.
        QVERIFY(waitUntil([&] { return outcomes.count() > 0; }, 20000));
    }
    settle();
    QCOMPARE(outcomes.count(), 1);
    // Qt itself asks once more when a connection closes in the middle of a body.
    QVERIFY(!server->requestsTo("/answer").isEmpty());

    if (!success) {
        QCOMPARE(outcomes.errors.count(), 1);
        // arg() is called only when there is a place marker, because QString warns about an
        // argument it cannot place.
        const QString expected = errorPart.contains(QLatin1String("%1")) ? errorPart.arg(target) : errorPart;
        QVERIFY2(outcomes.error().contains(expected), qPrintable(outcomes.error()));
        QCOMPARE(downloader.downloadedData(), QByteArray("previous body"));
        // Holds for a 404 as well, because the target is opened before the request goes out.
        if (toFile) {
            // The partial file stays; only cancel() removes it.
            QVERIFY(QFile::exists(target));
        }
        return;
    }

    if (!toFile) {
        QCOMPARE(outcomes.downloaded.count(), 1);
        // A reply with a generated size has its content made up of 'x' and not stored in body, so
        // the expected bytes are built here; a negative size means that body is what was sent.
        const QByteArray expected =
            reply.generatedBodySize >= 0 ? QByteArray(int(reply.generatedBodySize), 'x') : reply.body;
        QCOMPARE(downloader.downloadedData(), expected);
        return;
    }
    QVERIFY2(outcomes.files.count() == 1, qPrintable(outcomes.error()));
    QCOMPARE(outcomes.files.first().at(0).toString(), target);
    QVERIFY(readAll(target) == reply.body);
    // The second argument of the signal is the header map. Its keys are compared byte for byte, so
    // a name such as "x-lower-case" has to arrive in the spelling the server used.
    const Headers headers = outcomes.files.first().at(1).value<Headers>();
    for (const auto &sent : reply.headers)
        QCOMPARE(headers.value(sent.first), sent.second);
    // The server adds this header itself, so the loop over reply.headers does not cover it.
    QCOMPARE(headers.value("Content-Length"), QByteArray::number(reply.body.size()));
    // The memory answer of before is not the file's business.
    QCOMPARE(downloader.downloadedData(), QByteArray("previous body"));
}

void TestFileDownloader::limits_data()
{
    QTest::addColumn<bool>("toFile");
    QTest::addColumn<HttpTestReply>("reply");
    QTest::addColumn<qint64>("fileCap"); // 0: the shipped 4 GiB
    QTest::addColumn<QString>("error");

    const qint64 mib = 1024 * 1024;
    HttpTestReply endless;
    // 1 GiB against a cap of 1 MiB: large enough that reading to the end would show clearly in the
    // bytes sent.
    endless.generatedBodySize = 1024 * mib;
    endless.announceLength = false;
    QTest::newRow("file: no end in sight") << true << endless << mib
                                           << QStringLiteral("The answer is larger than 1048576 bytes");
    // In a chunked answer the chunks mark the end of the body and Content-Length does not, so HTTP
    // itself would let all 3 MiB through. The downloader has to hold the body to the 100000 bytes
    // in the header by its own count.
    HttpTestReply pastLength = HttpTestReply::ok(randomBytes(int(3 * mib)), "application/zip");
    pastLength.chunked = true;
    pastLength.announceLength = false;
    pastLength.header("Content-Length", "100000");
    QTest::newRow("file: past its Content-Length")
        << true << pastLength << qint64(0) << QStringLiteral("The answer is larger than 100000 bytes");
    // The body is held back, so the error has to come from the announced 2 MiB alone, before any
    // content arrives.
    HttpTestReply announcedPastCap = HttpTestReply::ok(randomBytes(int(2 * mib)), "application/zip");
    announcedPastCap.holdBody = true;
    QTest::newRow("file: a Content-Length past the cap")
        << true << announcedPastCap << mib << QStringLiteral("The answer is larger than 1048576 bytes");
    // 2000 single bytes at 100 ms each would take about 200 seconds, with no pause long enough to
    // look like silence.
    HttpTestReply drip = HttpTestReply::ok(randomBytes(2000), "application/zip");
    drip.chunkSize = 1;
    drip.chunkIntervalMs = 100;
    QTest::newRow("file: a drip below the low-speed limit")
        << true << drip << qint64(0) << QStringLiteral("Сервис передаёт данные слишком медленно");
    QTest::newRow("memory: a drip past the deadline")
        << false << drip << qint64(0) << QStringLiteral("Сервис не ответил вовремя");
}

// A service that sends without end, past what it announced, or a byte now and then: the limit
// ends the download with one error, and what it had written of a file is gone.
void TestFileDownloader::limits()
{
    QFETCH(bool, toFile);
    QFETCH(HttpTestReply, reply);
    QFETCH(qint64, fileCap);
    QFETCH(QString, error);

    // A drip of a byte every 100 ms outlasts every idle time-out below; only the deadline and
    // the low-speed limit end it.
    ServiceRequest::Timings timings;
    // In memory the drip's pauses of 100 ms stay under the idle limit of 500 ms, so the deadline
    // ends it after 1200 ms, when roughly a dozen bytes have come.
    ServiceRequest::Timing &document = timings[ServiceRequest::Kind::UpdateDocument];
    document.idleTimeout = 500;
    document.deadline = 1200;
    // For a file the speed over a window of 1200 ms decides instead, as a large archive may
    // rightly take long in total.
    ServiceRequest::Timing &archive = timings[ServiceRequest::Kind::UpdateArchive];
    archive.idleTimeout = 500;
    archive.lowSpeedWindow = 1200;

    server->route("/answer", reply);
    FileDownloader downloader(server->url("/answer"));
    downloader.setRequestTimings(timings);
    // A row with 0 leaves the built-in cap as it is; 0 is not passed on as a cap.
    if (fileCap > 0)
        downloader.setFileCap(fileCap);
    Outcomes outcomes(downloader);
    const QString target = folder->filePath(QStringLiteral("downloads/answer.bin"));
    QElapsedTimer clock;
    clock.start();
    toFile ? downloader.downloadToFile(target) : downloader.downloadUrl();
    QVERIFY(waitUntil([&] { return outcomes.count() > 0; }, 20000));
    // Ten seconds is far below the 200 the drip needs, so passing shows that a limit ended the
    // download and not the end of the body.
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(outcomes.errors.count(), 1);
    QCOMPARE(outcomes.error(), error);
    // Unlike the cut or refused downloads in outcomes(), which leave their file behind, one
    // stopped by a limit takes its file away.
    QVERIFY(!QFile::exists(target));
    // The downloader hung up long before the body's end.
    QVERIFY(waitUntil([&] { return server->openConnections() == 0; }));
    // The server may push more than the downloader accepts, because sockets buffer data on the
    // way. The bound is therefore loose, but still a small part of the 1 GiB of the endless row.
    QVERIFY2(server->bodyBytesSent(0) < 64 * 1024 * 1024, qPrintable(QString::number(server->bodyBytesSent(0))));
    settle();
    QCOMPARE(outcomes.count(), 1);
    QVERIFY(!QFile::exists(target));
}

// A target that cannot be opened fails inside the call, before any request.
void TestFileDownloader::unopenableTarget()
{
    server->route("/answer", HttpTestReply::ok("body"));
    // A plain file takes the place where a folder would be needed, so "blocker/inside" cannot be
    // created. This does not depend on access rights, which some accounts bypass.
    QVERIFY(QFile(folder->filePath("blocker")).open(QIODevice::WriteOnly));
    const QString target = folder->filePath("blocker/inside/answer.bin");

    FileDownloader downloader(server->url("/answer"));
    Outcomes outcomes(downloader);
    downloader.downloadToFile(target);
    // No waiting before this check: the error has to be emitted by the time downloadToFile()
    // returns.
    QCOMPARE(outcomes.errors.count(), 1);
    QCOMPARE(outcomes.error(), QStringLiteral("Cannot open file for writing: %1").arg(target));
    settle();
    QCOMPARE(outcomes.count(), 1);
    // Checked after settle(), so a request sent by mistake would have had time to reach the
    // server.
    QCOMPARE(server->requestCount(), 0);
}

// Cancelling is silent: it gives neither success nor error, and the partial file goes with it. The
// 2 MiB come as 32 pieces 50 ms apart, about 1.6 seconds in all, which leaves time to cancel in
// between.
void TestFileDownloader::cancelMidBody()
{
    HttpTestReply trickle = HttpTestReply::ok(randomBytes(2 * 1024 * 1024));
    trickle.chunkSize = 64 * 1024;
    trickle.chunkIntervalMs = 50;
    server->route("/slow", trickle);
    const QString target = folder->filePath("slow.bin");

    FileDownloader downloader(server->url("/slow"));
    Outcomes outcomes(downloader);
    downloader.downloadToFile(target);
    // Waits for bytes on the disk and not just for the request, so that cancel() meets an open,
    // partly written file.
    QVERIFY(waitUntil([&] { return QFileInfo(target).size() > 0; }));
    downloader.cancel();
    // Looked at without turning the event loop again: the file must be gone when cancel() returns.
    QVERIFY(!QFile::exists(target));

    // Longer than the transfer time-out: nothing ever comes of the cancelled reply.
    settle(7000);
    QCOMPARE(outcomes.count(), 0);
    QVERIFY(!QFile::exists(target));
}

void TestFileDownloader::cancelWhenIdle()
{
    const QString untouched = folder->filePath("untouched.bin");
    QVERIFY(QFile(untouched).open(QIODevice::WriteOnly));
    FileDownloader downloader(server->url("/answer"));
    Outcomes outcomes(downloader);
    // With nothing running, cancel() must neither emit a signal nor remove a file, and it must not
    // stop the download started further down.
    downloader.cancel();
    QCOMPARE(outcomes.count(), 0);
    QVERIFY(QFile::exists(untouched));

    // The next start clears the cancellation.
    server->route("/answer", HttpTestReply::ok("after cancel"));
    downloader.downloadUrl();
    QVERIFY(waitUntil([&] { return outcomes.count() == 1; }));
    QCOMPARE(downloader.downloadedData(), QByteArray("after cancel"));
}

void TestFileDownloader::secondStartWins_data()
{
    QTest::addColumn<bool>("toFile");
    QTest::newRow("memory") << false;
    QTest::newRow("file") << true;
}

// A start while a reply runs replaces it: the older reply's end is dropped, whenever it comes.
void TestFileDownloader::secondStartWins()
{
    QFETCH(bool, toFile);
    HttpTestReply held = HttpTestReply::ok("first body");
    // Holding the body keeps the first reply unfinished until releaseHeld(), so the second start
    // is sure to find it running.
    held.holdBody = true;
    server->route("/first", held);
    server->route("/second", HttpTestReply::ok("second body"));
    const QString first = folder->filePath("first.bin");
    const QString second = folder->filePath("second.bin");

    FileDownloader downloader(server->url("/first"));
    Outcomes outcomes(downloader);
    toFile ? downloader.downloadToFile(first) : downloader.downloadUrl();
    // The first request must have reached the server before the address changes; otherwise there
    // would be no older reply to replace.
    QVERIFY(waitUntil([&] { return server->requestCount() == 1; }));
    downloader.setDownloadUrl(server->url("/second"));
    toFile ? downloader.downloadToFile(second) : downloader.downloadUrl();
    QVERIFY(waitUntil([&] { return outcomes.count() == 1; }));

    // Lets the old body go only after the second answer is in, the moment at which a reply still
    // listened to would add a second signal or overwrite the result.
    server->releaseHeld();
    QVERIFY(waitUntil([&] { return server->openConnections() == 0; }));
    settle();
    QCOMPARE(outcomes.count(), 1);
    if (toFile) {
        QCOMPARE(outcomes.files.count(), 1);
        QCOMPARE(outcomes.files.first().at(0).toString(), second);
        QCOMPARE(readAll(second), QByteArray("second body"));
        // Accepts a first file that is empty as well as one that is gone; what counts is that none
        // of the first body was written there.
        QCOMPARE(readAll(first), QByteArray());
    } else {
        QCOMPARE(outcomes.downloaded.count(), 1);
        QCOMPARE(downloader.downloadedData(), QByteArray("second body"));
    }
}

void TestFileDownloader::progressBar()
{
    const QByteArray body = randomBytes(300 * 1024);
    server->route("/answer", HttpTestReply::ok(body));
    FileDownloader downloader(server->url("/answer"));
    Outcomes outcomes(downloader);
    QSignalSpy progress(&downloader, &FileDownloader::progressChanged);
    downloader.downloadToFile(folder->filePath("answer.bin"));
    QVERIFY(waitUntil([&] { return outcomes.count() == 1; }));
    QVERIFY2(outcomes.files.count() == 1, qPrintable(outcomes.error()));
    QVERIFY(!progress.isEmpty());
    // Carries the last value from one signal to the next, so equal figures may repeat but a
    // smaller one fails.
    int before = 0;
    for (const QList<QVariant> &figures : progress) {
        // Never backwards, never past the length the answer announced.
        QVERIFY(figures.at(0).toInt() >= before);
        QCOMPARE(figures.at(1).toInt(), body.size());
        before = figures.at(0).toInt();
    }
    // The bar has to end full, at 307200 of 307200, and not stop at the last step before the end.
    QCOMPARE(progress.last().at(0).toInt(), body.size());

    // An answer in memory reports its progress alike.
    progress.clear();
    downloader.downloadUrl();
    // Waits for 2 because the signal of the file download is still counted; only the progress spy
    // was cleared.
    QVERIFY(waitUntil([&] { return outcomes.count() == 2; }));
    QCOMPARE(outcomes.downloaded.count(), 1);
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last(), (QList<QVariant>{body.size(), body.size()}));
}

// Progress is counted in 64 bits, but the bar takes int. Totals that fit pass unchanged; larger
// ones are halved until they fit, and the received figure is divided alike so that the proportion
// stays.
void TestFileDownloader::barFigures_data()
{
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("maximum");

    const qint64 gib = 1024LL * 1024 * 1024;
    QTest::newRow("small") << qint64(10) << qint64(100) << 10 << 100;
    QTest::newRow("unknown total") << qint64(10) << qint64(-1) << 10 << -1;
    // 2147483647 still fits, so nothing may be scaled at the limit itself.
    QTest::newRow("the largest int") << qint64(INT_MAX) << qint64(INT_MAX) << INT_MAX << INT_MAX;
    QTest::newRow("half of 3 GiB") << 3 * gib / 2 << 3 * gib << int(3 * gib / 4) << int(3 * gib / 2);
    // 5 GiB is 5368709120; half of it, 2684354560, is still above the int limit, so both figures
    // are divided by 4 and become 1342177280.
    QTest::newRow("all of 5 GiB") << 5 * gib << 5 * gib << int(5 * gib / 4) << int(5 * gib / 4);
    // With no total to go by, the received figure decides the scaling: 3 GiB is halved to
    // 1610612736, while the -1 for an unknown total stays as it is.
    QTest::newRow("3 GiB of an unknown total") << 3 * gib << qint64(-1) << int(3 * gib / 2) << -1;
}

void TestFileDownloader::barFigures()
{
    QFETCH(qint64, received);
    QFETCH(qint64, total);
    QFETCH(int, value);
    QFETCH(int, maximum);
    QCOMPARE(FileDownloader::barFigures(received, total), qMakePair(value, maximum));
}

QTEST_MAIN(TestFileDownloader)
#include "tst_filedownloader.moc"
