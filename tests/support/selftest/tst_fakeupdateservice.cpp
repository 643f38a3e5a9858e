/*
 * Sends real HTTP requests to the fake service and compares status, body and headers with what the
 * test set up. Each test starts from init(), which makes a new service and a new client, so
 * documents, archives, faults and the request log don't carry over. A test then configures the
 * service and calls get(), which runs the event loop until the reply finishes and returns a copy
 * of it as an Answer. The checksum test alone reads from a plain socket, since it needs the
 * header's exact spaces.
 */
#include "tests/support/fakeupdateservice.h"
#include "tests/support/eventwait.h"
#include "tests/support/zipfixture.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

// Every updater test stands on the fake update service: check what it serves.
class TestFakeUpdateService : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void changeLogsAndNumbers();
    void entryMembersOnlyWhereSet();
    void archives();
    void notFound();
    void statusFaults();
    void bodyFaults();
    void checksumFaults_data();
    void checksumFaults();
    void headerFaults();
    void faultScope();
    void requestLog();

private:
    // One reply, copied out so that it outlives the QNetworkReply. The defaults double as the
    // result of a wait that failed: status 0 is no HTTP status, so a comparison with 200 or 404
    // then fails.
    struct Answer
    {
        int status = 0;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        QByteArray body;
        QList<QNetworkReply::RawHeaderPair> headers;
        // Compares names case-sensitively, which headerFaults() relies on to tell "X-File-Name"
        // from "x-file-name". An absent header and an empty one both come back as an empty array.
        QByteArray header(const QByteArray &name) const
        {
            for (const auto &pair : headers) {
                if (pair.first == name)
                    return pair.second;
            }
            return QByteArray();
        }
    };
    Answer get(const QByteArray &path, int timeoutMs = 5000);

    std::unique_ptr<QNetworkAccessManager> manager;
    std::unique_ptr<FakeUpdateService> service;
};

// Qt Test runs this before each test function, and before each data row of checksumFaults(). The
// assignment destroys the previous service before the new one starts to listen.
void TestFakeUpdateService::init()
{
    service = std::make_unique<FakeUpdateService>();
    // A failure here makes Qt Test skip the test function, so no test runs against a service that
    // isn't listening.
    QVERIFY(service->listen());
    manager = std::make_unique<QNetworkAccessManager>();
}

// `path` is already percent-encoded and starts with a slash, so it replaces the whole path of the
// base URL. The call blocks, but the service can answer from this same thread because the wait
// runs the event loop.
TestFakeUpdateService::Answer TestFakeUpdateService::get(const QByteArray &path, int timeoutMs)
{
    QNetworkRequest request(service->baseUrl().resolved(QUrl::fromEncoded(path)));
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = manager->get(request);
    QSignalSpy done(reply, &QNetworkReply::finished);
    Answer answer;
    // The wait is two seconds longer than the transfer timeout, so the request's own abort comes
    // first and is reported as an error. With 500 ms, the reply is aborted at about 500 and the
    // spy would give up only at 2500.
    if (!done.wait(timeoutMs + 2000))
        return answer;
    // Without a status line from the server the attribute is an invalid QVariant, which toInt()
    // turns into 0.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.error = reply->error();
    // An aborted reply is closed, and reading a closed device only logs a warning; the body then
    // stays empty.
    if (reply->isOpen())
        answer.body = reply->readAll();
    answer.headers = reply->rawHeaderPairs();
    reply->deleteLater();
    return answer;
}

void TestFakeUpdateService::changeLogsAndNumbers()
{
    // The expected number is 12, the highest numeric key. Comparing the keys as text would pick
    // "draft", or 9 ahead of 12, and "draft" must not count as a number.
    service->setChangeLog(FakeUpdateService::GameLog,
                          {FakeChangeLogEntry(9).version(1, 0, 0, 5),
                           FakeChangeLogEntry(12).version(1, 0, 0, 7),
                           FakeChangeLogEntry(QStringLiteral("draft")).text("not a number")});
    service->setChangeLog(FakeUpdateService::LauncherLog, {FakeChangeLogEntry(3).version(1, 5, 5, 2)});

    const Answer gameNumber = get("/zel/gamecljsonnum");
    QCOMPARE(gameNumber.status, 200);
    QCOMPARE(gameNumber.body, QByteArray("12"));
    QCOMPARE(get("/zel/launchcljsonnum").body, QByteArray("3"));

    const Answer gameLog = get("/zel/fixcljson");
    QCOMPARE(gameLog.status, 200);
    QCOMPARE(gameLog.body, service->changeLogBody(FakeUpdateService::GameLog));
    const QJsonObject log = QJsonDocument::fromJson(gameLog.body).object();
    // QJsonObject sorts its keys as text, hence "12" before "9"; the order in which the entries
    // were given plays no part.
    QCOMPARE(log.keys(), QStringList({"12", "9", "draft"}));
    QCOMPARE(log.value("12").toObject().value("version").toObject().value("version_str").toString(),
             QStringLiteral("1.0.0.7"));

    // A number set by hand goes out byte for byte, space and line break included, although the log
    // still holds entry 12.
    service->setNumberBody(FakeUpdateService::GameLog, " 40\n");
    QCOMPARE(get("/zel/gamecljsonnum").body, QByteArray(" 40\n"));
    service->setChangeLogBody(FakeUpdateService::LauncherLog, "not json");
    QCOMPARE(get("/zel/launchcljson").body, QByteArray("not json"));
    // This number was 3 before the log's body was replaced. No number was set by hand for the
    // launcher, so it follows the body, and a body with no readable entries gives 0.
    QCOMPARE(get("/zel/launchcljsonnum").body, QByteArray("0"));
}

void TestFakeUpdateService::entryMembersOnlyWhereSet()
{
    // An entry adds no members by default, not even its own number, which serves only as the key
    // in the log.
    const QJsonObject bare = FakeChangeLogEntry(1).object();
    QVERIFY(bare.isEmpty());

    const QJsonObject full = FakeChangeLogEntry(2)
                                 .version(1, 2, 3, 4, QStringLiteral("v1.2.3.4 beta"))
                                 .date("01.02.2026")
                                 .text("Русский")
                                 .textEn("English")
                                 .textCn("中文")
                                 .newGame()
                                 .breakDown(false)
                                 .archiveName("fix_2.zip")
                                 .object();
    // Keys come back sorted. "break_down" is among them although its value is false: setting a
    // member is what makes it appear.
    QCOMPARE(full.keys(),
             QStringList({"archive_name", "break_down", "date", "new_game", "text", "text_cn", "text_en",
                          "version"}));
    const QJsonObject version = full.value("version").toObject();
    QCOMPARE(version.value("major").toInt(), 1);
    QCOMPARE(version.value("fix").toInt(), 4);
    QCOMPARE(version.value("version_str").toString(), QStringLiteral("v1.2.3.4 beta"));
    QCOMPARE(full.value("new_game").toBool(), true);
    QCOMPARE(full.value("break_down").toBool(), false);

    // member() comes after version() and replaces the whole version object with 7. A null
    // QJsonValue is a real value, so "date" stays in the object as null.
    const QJsonObject odd =
        FakeChangeLogEntry(3).version(1, 0, 0, 1).member("version", 7).member("date", QJsonValue()).object();
    QCOMPARE(odd.value("version").toInt(), 7);
    QVERIFY(odd.contains("date"));
    QVERIFY(odd.value("date").isNull());
    // Undefined, unlike null, takes the member out again, which leaves the entry as empty as a
    // bare one.
    const QJsonObject removed =
        FakeChangeLogEntry(4).date("x").member("date", QJsonValue::Undefined).object();
    QVERIFY(removed.isEmpty());
}

void TestFakeUpdateService::archives()
{
    ZipFixture zip;
    zip.addFile("Program/a.txt", "A1");
    service->setArchive(FakeUpdateService::GameLog, "11", zip);
    service->setArchiveBytes(FakeUpdateService::LauncherLog, "5", "launcher bytes", "launcher.zip");

    const Answer fix = get("/zel/download_fix/11");
    QCOMPARE(fix.status, 200);
    QCOMPARE(fix.body, zip.toBytes());
    // The checksum is the MD5 of the bytes sent, in lower-case hex as toHex() writes it.
    QCOMPARE(fix.header("X-File-Checksum"),
             QCryptographicHash::hash(fix.body, QCryptographicHash::Md5).toHex());
    // No file name was given for this archive, so the name is built from the key: 11 gives
    // fix_11.zip. The launcher archive below brings its own name.
    QCOMPARE(fix.header("X-File-Name"), QByteArray("fix_11.zip"));
    QCOMPARE(fix.header("Content-Type"), QByteArray("application/zip"));

    const Answer launcher = get("/zel/download_launcher/5");
    QCOMPARE(launcher.body, QByteArray("launcher bytes"));
    QCOMPARE(launcher.header("X-File-Name"), QByteArray("launcher.zip"));
    QCOMPARE(launcher.header("X-File-Checksum"), FakeUpdateService::md5Hex("launcher bytes"));

    service->removeArchive(FakeUpdateService::GameLog, "11");
    QCOMPARE(get("/zel/download_fix/11").status, 404);
}

void TestFakeUpdateService::notFound()
{
    // Nothing has been set on the new service, so even the known number, log and archive paths
    // answer 404, just like the unknown last one.
    for (const QByteArray &path : {QByteArray("/zel/gamecljsonnum"), QByteArray("/zel/fixcljson"),
                                   QByteArray("/zel/download_fix/1"), QByteArray("/zel/other")}) {
        const Answer answer = get(path);
        QCOMPARE(answer.status, 404);
        QVERIFY2(!answer.body.isEmpty(), path.constData());
    }
    QVERIFY(get("/zel/fixcljson").body.contains("404 Not Found"));
}

void TestFakeUpdateService::statusFaults()
{
    service->setChangeLog(FakeUpdateService::GameLog, {FakeChangeLogEntry(1)});
    // Both faults are limited to one answer and share it: the redirect's 301 and body replace the
    // 500 and "oops", and the second request already gets 200. Had they queued up, that request
    // would still meet a fault.
    service->setFault(FakeUpdateService::GameChangeLog, FakeUpdateService::status(500, "oops"), 1);
    service->setFault(FakeUpdateService::GameChangeLog,
                      FakeUpdateService::redirect(301, "/zel/elsewhere", "{\"moved\": 1}"), 1);

    // Both faults count the same answers; the later one wins where both set a field.
    const Answer moved = get("/zel/fixcljson");
    // Seeing the 301 itself requires that the client doesn't follow the redirect to its Location.
    QCOMPARE(moved.status, 301);
    QCOMPARE(moved.body, QByteArray("{\"moved\": 1}"));
    QCOMPARE(moved.header("Location"), QByteArray("/zel/elsewhere"));
    QCOMPARE(get("/zel/fixcljson").status, 200);

    // Without a count the fault stays until clearFaults(), so two requests in a row get it.
    service->setFault(FakeUpdateService::GameNumber, FakeUpdateService::status(404));
    QCOMPARE(get("/zel/gamecljsonnum").status, 404);
    QCOMPARE(get("/zel/gamecljsonnum").status, 404);
    service->clearFaults();
    QCOMPARE(get("/zel/gamecljsonnum").status, 200);
}

void TestFakeUpdateService::bodyFaults()
{
    // The long text gives the body well over 5000 bytes, so a cut in the middle is plain to see.
    // Each fault below lasts for one answer and is used up before the next is set.
    service->setChangeLog(FakeUpdateService::GameLog, {FakeChangeLogEntry(1).text(QString(5000, 'x'))});
    const QByteArray full = service->changeLogBody(FakeUpdateService::GameLog);

    service->setFault(FakeUpdateService::GameChangeLog, FakeUpdateService::body("502 Bad Gateway"), 1);
    const Answer gateway = get("/zel/fixcljson");
    QCOMPARE(gateway.status, 200);
    QCOMPARE(gateway.body, QByteArray("502 Bad Gateway"));

    // An empty body is a fault in its own right and must not be taken for "no body given", which
    // would send the real log.
    service->setFault(FakeUpdateService::GameChangeLog, FakeUpdateService::body(QByteArray()), 1);
    const Answer empty = get("/zel/fixcljson");
    QCOMPARE(empty.status, 200);
    QCOMPARE(empty.body, QByteArray());

    service->setFault(FakeUpdateService::GameChangeLog, FakeUpdateService::cutHalfway(), 1);
    // Only "shorter than the full body" is checked, not an exact length.
    QVERIFY(get("/zel/fixcljson").body.size() < full.size());

    service->setFault(FakeUpdateService::GameChangeLog, FakeUpdateService::silence(), 1);
    // The service never answers, so the client's 500 ms timeout ends the request and Qt reports it
    // as cancelled.
    QCOMPARE(get("/zel/fixcljson", 500).error, QNetworkReply::OperationCanceledError);

    QElapsedTimer clock;
    clock.start();
    // A delay changes nothing but the time: 400 ms is far below the default timeout of 5000, so
    // the full body still arrives.
    service->setFault(FakeUpdateService::GameChangeLog, FakeUpdateService::delay(400), 1);
    QCOMPARE(get("/zel/fixcljson").body, full);
    QVERIFY(clock.elapsed() >= 400);
}

void TestFakeUpdateService::checksumFaults_data()
{
    QTest::addColumn<QString>("fault");
    // "<MD5>" is the same checksum in upper case, "<other>" one that must differ, and an empty
    // value means that the header must be missing altogether.
    QTest::addColumn<QByteArray>("header"); // "<md5>" stands for the right checksum

    QTest::newRow("wrong") << "wrong" << QByteArray("<other>");
    QTest::newRow("upper case") << "upper" << QByteArray("<MD5>");
    QTest::newRow("padded") << "padded" << QByteArray("  <md5>  ");
    QTest::newRow("absent") << "absent" << QByteArray();
    QTest::newRow("given") << "given" << QByteArray("0123");
}

void TestFakeUpdateService::checksumFaults()
{
    QFETCH(QString, fault);
    QFETCH(QByteArray, header);
    const QByteArray bytes = "archive";
    const QByteArray md5 = FakeUpdateService::md5Hex(bytes);
    service->setArchiveBytes(FakeUpdateService::GameLog, "7", bytes);
    const QHash<QString, FakeUpdateService::Fault> faults {
        {"wrong", FakeUpdateService::wrongChecksum()},   {"upper", FakeUpdateService::upperCaseChecksum()},
        {"padded", FakeUpdateService::paddedChecksum()}, {"absent", FakeUpdateService::noChecksum()},
        {"given", FakeUpdateService::checksum("0123")},
    };
    // The row's text picks the fault. A name missing from the hash would silently give a default
    // Fault, so the names here and in the data rows have to match.
    service->setFault(FakeUpdateService::FixArchive, faults.value(fault));

    // What arrives, as a client reads it: the raw header line's value.
    QTcpSocket socket;
    QByteArray raw;
    connect(&socket, &QTcpSocket::readyRead, this, [&] { raw += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, service->server().port());
    // The socket may still be connecting; QTcpSocket keeps the written bytes and sends them once
    // it is connected.
    socket.write("GET /zel/download_fix/7 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // The end of the answer is recognised by the service closing the connection, not by a content
    // length.
    QVERIFY(waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }));
    raw += socket.readAll();
    QByteArray seen;
    bool present = false;
    // Only the part before the blank line is searched, so nothing in the body can pass for a
    // header.
    for (const QByteArray &line : raw.left(raw.indexOf("\r\n\r\n")).split('\n')) {
        if (line.startsWith("X-File-Checksum:")) {
            present = true;
            // Skips just the one space after the colon. In the padded row the line holds three
            // spaces before the checksum, and two must remain to match the expected value.
            seen = line.mid(int(qstrlen("X-File-Checksum:")) + 1);
            seen.chop(1); // "\r"
        }
    }
    QCOMPARE(present, !header.isEmpty());
    if (header == "<other>") {
        QCOMPARE(seen.size(), 32);
        QVERIFY(seen != md5);
    } else {
        // replace() changes its object, hence the copy of the fetched value. It is case-sensitive,
        // so the first call leaves "<MD5>" for the second.
        QCOMPARE(seen, QByteArray(header).replace("<md5>", md5).replace("<MD5>", md5.toUpper()));
    }
    QVERIFY(raw.endsWith(bytes));
}

void TestFakeUpdateService::headerFaults()
{
    service->setArchiveBytes(FakeUpdateService::LauncherLog, "5", "bytes");
    service->setFault(FakeUpdateService::LauncherArchive,
                      FakeUpdateService::fileName("../../evil/engine.exe"));
    // Set without clearing the first fault: both apply to the same answer, so the given file name
    // arrives under a lower-case header name.
    service->setFault(FakeUpdateService::LauncherArchive, FakeUpdateService::lowerCaseHeaderNames());
    const Answer answer = get("/zel/download_launcher/5");
    QCOMPARE(answer.header("x-file-name"), QByteArray("../../evil/engine.exe"));
    QCOMPARE(answer.header("x-file-checksum"), FakeUpdateService::md5Hex("bytes"));
    QCOMPARE(answer.header("X-File-Name"), QByteArray());

    // Needed because the faults above have no count; the lower-case names would otherwise still
    // apply to the next answer.
    service->clearFaults();
    service->setFault(FakeUpdateService::LauncherArchive, FakeUpdateService::fileName(QByteArray()));
    const Answer nameless = get("/zel/download_launcher/5");
    QCOMPARE(nameless.header("X-File-Name"), QByteArray());
    QCOMPARE(nameless.header("X-File-Checksum"), FakeUpdateService::md5Hex("bytes"));
}

void TestFakeUpdateService::faultScope()
{
    service->setArchiveBytes(FakeUpdateService::GameLog, "11", "eleven");
    service->setArchiveBytes(FakeUpdateService::GameLog, "12", "twelve");
    // The limit of two counts answers for key 12 only. The request for 11 uses none of it, the
    // next two for 12 get 500, and the third gets the real archive.
    service->setFault(FakeUpdateService::FixArchive, "12", FakeUpdateService::status(500), 2);

    QCOMPARE(get("/zel/download_fix/11").status, 200);
    QCOMPARE(get("/zel/download_fix/12").status, 500);
    QCOMPARE(get("/zel/download_fix/12").status, 500);
    QCOMPARE(get("/zel/download_fix/12").body, QByteArray("twelve"));

    // A route-wide fault first, then the key's own.
    service->setFault(FakeUpdateService::FixArchive, FakeUpdateService::status(404, "gone"));
    service->setFault(FakeUpdateService::FixArchive, "11", FakeUpdateService::body("key's own"));
    QCOMPARE(get("/zel/download_fix/12").status, 404);
    const Answer eleven = get("/zel/download_fix/11");
    // The route-wide 404 doesn't show through for key 11, which has a fault of its own, while key
    // 12 gets it.
    QCOMPARE(eleven.status, 200);
    QCOMPARE(eleven.body, QByteArray("key's own"));
}

void TestFakeUpdateService::requestLog()
{
    service->setChangeLog(FakeUpdateService::GameLog, {FakeChangeLogEntry(1)});
    get("/zel/gamecljsonnum");
    get("/zel/fixcljson");
    get("/zel/download_fix/1");
    get("/zel/download_fix/2");
    // The log keeps the order of arrival and includes requests answered with 404: no archive was
    // set here, yet both downloads are listed and counted.
    QCOMPARE(service->requestedTargets(),
             QList<QByteArray>(
                 {"/zel/gamecljsonnum", "/zel/fixcljson", "/zel/download_fix/1", "/zel/download_fix/2"}));
    QCOMPARE(service->requestCount(FakeUpdateService::FixArchive), 2);
    // With a key the count narrows from the whole route to one archive: 2 requests in all, 1 of
    // them for "2".
    QCOMPARE(service->requestCount(FakeUpdateService::FixArchive, "2"), 1);
    QCOMPARE(service->requestCount(FakeUpdateService::GameNumber), 1);
    QCOMPARE(service->requestCount(FakeUpdateService::LauncherNumber), 0);
    QCOMPARE(service->requests().first().method, QByteArray("GET"));
}

// Runs on a QCoreApplication, which gives the sockets and waits their event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestFakeUpdateService)
#include "tst_fakeupdateservice.moc"
