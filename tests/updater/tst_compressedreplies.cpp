#include "translate/webtranslator.h"
#include "updater/filedownloader.h"

#include "tests/support/compressedbody.h"
#include "tests/support/eventwait.h"
#include "tests/support/httptestserver.h"
#include "tests/support/processmemory.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using CompressedBody::Coding;

// What each compressed body inflates to: far past every cap, and past what the process may
// grow by.
constexpr qint64 kInflated = 512 * 1024 * 1024;
// How much the process may grow by while one road meets such a body.
constexpr qint64 kAllowedGrowthKiB = 300 * 1000 * 1000 / 1024;
constexpr int kWait = 60000;

HttpTestReply compressedReply(Coding coding)
{
    return HttpTestReply::ok(CompressedBody::zeros(kInflated, coding))
        .header("Content-Encoding", CompressedBody::headerValue(coding));
}

// The growth of the peak resident memory since it was reset, in KiB.
qint64 peakGrowthKiB(qint64 baseKiB)
{
    return ProcessMemory::peakResidentKiB() - baseKiB;
}
} // namespace

// A hostile or broken update service answers with compressed bodies of a few hundred
// kilobytes that inflate to hundreds of megabytes: every road that reads from a service ends
// with its error, and the process never holds what the bodies would inflate to.
class TestCompressedReplies : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void documentRequest_data();
    void documentRequest();
    void archiveDownload_data();
    void archiveDownload();
    void translation_data();
    void translation();

private:
    void codings();
    HttpTestServer *server = nullptr;
    qint64 baseKiB = 0;
};

void TestCompressedReplies::initTestCase()
{
    // Made once and small: the server never holds what they inflate to either.
    for (const Coding coding : {Coding::Gzip, Coding::Deflate}) {
        const QByteArray body = CompressedBody::zeros(kInflated, coding);
        QVERIFY(!body.isEmpty());
        QVERIFY2(body.size() < 2 * 1024 * 1024, qPrintable(QString::number(body.size())));
    }
}

void TestCompressedReplies::init()
{
    delete server;
    server = new HttpTestServer(this);
    QVERIFY(server->listen());
    QVERIFY(ProcessMemory::resetPeak());
    baseKiB = ProcessMemory::residentKiB();
    QVERIFY(baseKiB > 0);
}

void TestCompressedReplies::codings()
{
    QTest::addColumn<int>("coding");
    QTest::newRow("gzip") << int(Coding::Gzip);
    QTest::newRow("deflate") << int(Coding::Deflate);
}

void TestCompressedReplies::documentRequest_data()
{
    codings();
}

// A change-log document, held in memory whole: the error, and nothing of the body kept.
void TestCompressedReplies::documentRequest()
{
    QFETCH(int, coding);
    server->route("/zel/fixcljson", compressedReply(Coding(coding)));
    FileDownloader downloader(server->url("/zel/fixcljson"));
    QSignalSpy downloaded(&downloader, &FileDownloader::downloaded);
    QSignalSpy errors(&downloader, &FileDownloader::errorOccurred);
    downloader.downloadUrl();
    QVERIFY(waitUntil([&] { return downloaded.count() + errors.count() > 0; }, kWait));
    const qint64 growth = peakGrowthKiB(baseKiB);
    QVERIFY2(growth < kAllowedGrowthKiB, qPrintable(QStringLiteral("grew by %1 KiB").arg(growth)));

    QCOMPARE(downloaded.count(), 0);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().toString(),
             QStringLiteral("Сервис прислал сжатый ответ, который не запрашивали"));
    QVERIFY(downloader.downloadedData().isEmpty());
    QCOMPARE(server->requests().first().header("Accept-Encoding"), QByteArray("identity"));
}

void TestCompressedReplies::archiveDownload_data()
{
    codings();
}

// A patch archive streamed into a file: the error, and no file left, not even an empty one.
void TestCompressedReplies::archiveDownload()
{
    QFETCH(int, coding);
    server->route("/zel/download_fix/7", compressedReply(Coding(coding)).header("X-File-Name", "p.zip"));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString target = folder.filePath("downloads/fix_update_0.zip");
    FileDownloader downloader(server->url("/zel/download_fix/7"));
    QSignalSpy files(&downloader, &FileDownloader::fileDownloadedWithHeaders);
    QSignalSpy errors(&downloader, &FileDownloader::errorOccurred);
    downloader.downloadToFile(target);
    QVERIFY(waitUntil([&] { return files.count() + errors.count() > 0; }, kWait));
    const qint64 growth = peakGrowthKiB(baseKiB);
    QVERIFY2(growth < kAllowedGrowthKiB, qPrintable(QStringLiteral("grew by %1 KiB").arg(growth)));

    QCOMPARE(files.count(), 0);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().toString(),
             QStringLiteral("Сервис прислал сжатый ответ, который не запрашивали"));
    QVERIFY(!QFileInfo::exists(target));
}

void TestCompressedReplies::translation_data()
{
    codings();
}

// A machine translation of a change-log entry: the flow ends with its transport error and no
// text.
void TestCompressedReplies::translation()
{
    QFETCH(int, coding);
    server->route("/translate_a/single", compressedReply(Coding(coding)));
    WebTranslator::setEndpointBase(WebTranslator::GoogleWeb, server->url());
    WebTranslator translator;
    QSignalSpy finished(&translator, &WebTranslator::finished);
    translator.translate(QStringLiteral("Исправлены ошибки"), WebTranslator::Google, WebTranslator::English,
                         WebTranslator::Auto, WebTranslator::Auto);
    const bool ended = waitUntil([&] { return finished.count() > 0; }, kWait);
    WebTranslator::setEndpointBase(WebTranslator::GoogleWeb, QUrl());
    QVERIFY(ended);
    const qint64 growth = peakGrowthKiB(baseKiB);
    QVERIFY2(growth < kAllowedGrowthKiB, qPrintable(QStringLiteral("grew by %1 KiB").arg(growth)));

    QCOMPARE(finished.count(), 1);
    QCOMPARE(translator.error(), WebTranslator::TransportFailed);
    QVERIFY(translator.translation().isEmpty());
    QCOMPARE(server->requestCount(), 1);
    QCOMPARE(server->requests().first().header("Accept-Encoding"), QByteArray("identity"));
}

QTEST_MAIN(TestCompressedReplies)
#include "tst_compressedreplies.moc"
