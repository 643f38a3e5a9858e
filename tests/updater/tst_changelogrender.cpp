#include "updater/updater.h"

#include "tests/support/fakeupdateservice.h"
#include "tests/support/gamefolder.h"
#include "tests/support/googlestandin.h"
#include "tests/support/httptestserver.h"
#include "tests/support/reportrecorder.h"
#include "tests/support/shorttimings.h"
#include "tests/support/updatertestpeer.h"
#include "translate/webtranslator.h"
#include "updater/updateservice.h"

#include <QTimer>
#include <QtTest>

#include <memory>

using Peer = UpdaterTestPeer;
using Service = FakeUpdateService;
using Version = Updater::s_game_version;
using Log = Updater::Log;

Q_DECLARE_METATYPE(Version)

namespace {
Version version(int major, int minor, int path, int fix, const QString &date = QString())
{
    return Peer::version(major, minor, path, fix, date);
}

bool sameVersion(const Version &a, const Version &b)
{
    return a.major == b.major && a.minor == b.minor && a.path == b.path && a.fix == b.fix && a.date == b.date;
}

const QString kUpToDate = QStringLiteral("✅Текущая версия: ");
const QString kBehind = QStringLiteral("⚠️Текущая версия: ");
// A log without entries shows the same mark.
const QString kNoEntries = kBehind;
const QString kBlocked =
    QStringLiteral("❌ Обновление невозможно: обнаружена несовместимая новая версия игры.");
const QString kIncompatible = QStringLiteral(
    "Обнаружена новая версия игры, которая несовместима с текущей.\nТекущая версия больше не поддерживается. "
    "Обновления для текущей версии выходить не будут.\nСкачайте новую версию по ссылкам zelmora.ru, "
    "ВКонтакте или Discord");
const QString kSeparatorLine = QStringLiteral("=====================");
// The interface languages the main window hands over.
constexpr int kRussian = Updater::kRussian;
constexpr int kEnglish = 1;
// Its language has no Google interface texts.
const QLocale::Language kUnsupportedInterfaceLanguage = QLocale::Georgian;

// The updater as the main window sets it up, both logs shown and no progress: the installed
// game 1.0.0.5, the running launcher 1.5.5.1, Russian texts.
struct Screen
{
    Updater updater;
    ReportRecorder report {updater};

    explicit Screen(const QString &gameRoot)
        : updater(gameRoot)
    {
        report.setShowsProgress(false);
        updater.setCurVersionFix(version(1, 0, 0, 5, "01.02.2026"));
        updater.setCurVersionLaunch(version(1, 5, 5, 1, "11.10.2026"));
    }
    // The log as its view would hold it.
    QString text(bool isGame) const { return report.plainText(isGame ? Log::Game : Log::Launcher); }
    // Through the cache file, as at a start without a connection.
    bool load(bool isGame, const QByteArray &log) { return Peer::loadChangeLog(updater, isGame, log); }
    void render(bool isGame) { Peer::renderChangeLog(updater, isGame); }
};

// Entries 1 to `count`, Russian texts only.
QByteArray untranslatedLog(int count)
{
    QList<FakeChangeLogEntry> entries;
    for (int key = 1; key <= count; ++key)
        entries << FakeChangeLogEntry(key).version(1, 0, 1, key).text(QStringLiteral("текст %1").arg(key));
    return Service::document(entries);
}

} // namespace

class TestChangeLogRender : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void versionText_data();
    void versionText();
    void currentVersions();
    void outcomes_data();
    void outcomes();
    void translatesTheTenNewest();
    void noTranslationNeeded_data();
    void noTranslationNeeded();
    void unreachableTranslatorAskedOnce();
    void cancelDuringTranslation();
    void translationFinishedInsideTranslate();
    void failedEntryTranslation_data();
    void failedEntryTranslation();
    void renderingDuringTranslation_data();
    void renderingDuringTranslation();

private:
    std::unique_ptr<TestGameFolder> game;
};

void TestChangeLogRender::init()
{
    qunsetenv("ZEL_TEST_UPDATER_URL");
    Updater::err_cnt = 0;
    game = std::make_unique<TestGameFolder>();
    QVERIFY(game->isValid());
}

void TestChangeLogRender::cleanup()
{
    game.reset();
}

void TestChangeLogRender::versionText_data()
{
    QTest::addColumn<Version>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("launcher") << version(1, 5, 5, 1, "11.10.2026") << "v1.5.5.1 (11.10.2026)\n";
    QTest::newRow("zeros, no date") << Version() << "v0.0.0.0 ()\n";
    QTest::newRow("many digits") << version(10, 20, 300, 4000, "d") << "v10.20.300.4000 (d)\n";
}

void TestChangeLogRender::versionText()
{
    QFETCH(Version, value);
    QFETCH(QString, text);
    QCOMPARE(value.text(), text);
}

// The main window hands over the installed versions; the status lines show them, and
// nothing is rendered or decided until a log is.
void TestChangeLogRender::currentVersions()
{
    Updater updater(game->path());
    ReportRecorder report(updater);
    report.setShowsProgress(false);
    updater.setCurVersionFix(version(1, 0, 0, 5, "01.02.2026"));
    updater.setCurVersionLaunch(version(1, 5, 5, 1, "11.10.2026"));

    QCOMPARE(Peer::gameVersionText(updater), QStringLiteral("v1.0.0.5 (01.02.2026)\n"));
    QCOMPARE(Peer::launcherVersionText(updater), QStringLiteral("v1.5.5.1 (11.10.2026)\n"));
    QCOMPARE(report.plainText(Log::Game), QString());
    QCOMPARE(report.plainText(Log::Launcher), QString());
    QVERIFY(!updater.isFixUpdateAviable());
    QVERIFY(!updater.isLaunchUpdateAviable());
    QVERIFY(sameVersion(updater.getLastVersionFix(), Version()));
    QVERIFY(sameVersion(updater.getLastVersionLaunch(), Version()));
}

void TestChangeLogRender::outcomes_data()
{
    QTest::addColumn<bool>("isGame");
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<bool>("flagBefore");
    QTest::addColumn<QString>("status"); // the status line's mark
    QTest::addColumn<bool>("blocked");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<Version>("last");

    using Entry = FakeChangeLogEntry;
    const Version none = version(0, 0, 0, 0);
    // The installed game is 1.0.0.5.
    QTest::newRow("game: newest equal")
        << true
        << Service::document(
               {Entry(10).version(1, 0, 0, 5).date("d10"), Entry(9).version(1, 0, 0, 4).date("d9")})
        << true << kUpToDate << false << 0 << false << version(1, 0, 0, 5, "d10");
    QTest::newRow("game: newest newer")
        << true
        << Service::document({Entry(11).version(1, 0, 1, 0).date("d11"), Entry(10).version(1, 0, 0, 5)})
        << false << kBehind << false << 0 << true << version(1, 0, 1, 0, "d11");
    QTest::newRow("game: newest older")
        << true << Service::document({Entry(9).version(1, 0, 0, 4).date("d9")}) << true << kUpToDate << false
        << 0 << false << version(1, 0, 0, 4, "d9");
    QTest::newRow("game: a newer entry breaks compatibility")
        << true
        << Service::document({Entry(13).version(1, 0, 3, 0).date("d13").breakDown(),
                              Entry(12).version(1, 0, 2, 0).date("d12"),
                              Entry(11).version(1, 0, 1, 0).breakDown(), Entry(10).version(1, 0, 0, 5)})
        << true << kBehind << true << 1 << false << version(1, 0, 3, 0, "d13");
    QTest::newRow("game: break_down at or below the installed version")
        << true
        << Service::document({Entry(11).version(1, 0, 0, 6).date("d11"),
                              Entry(10).version(1, 0, 0, 5).breakDown(),
                              Entry(9).version(1, 0, 0, 4).breakDown()})
        << false << kBehind << false << 0 << true << version(1, 0, 0, 6, "d11");
    QTest::newRow("game: empty object")
        << true << QByteArray("{}") << true << kNoEntries << false << 0 << true << none;
    QTest::newRow("game: zero bytes")
        << true << QByteArray("") << false << kNoEntries << false << 0 << false << none;
    QTest::newRow("game: not JSON") << true << QByteArray("<html>") << true << kNoEntries << false << 0
                                    << true << none;
    // The running launcher is 1.5.5.1.
    QTest::newRow("launcher: newest equal")
        << false << Service::document({Entry(3).version(1, 5, 5, 1).date("l3"), Entry(2).version(1, 5, 5, 0)})
        << true << kUpToDate << false << 0 << false << version(1, 5, 5, 1, "l3");
    QTest::newRow("launcher: newest newer")
        << false << Service::document({Entry(4).version(1, 5, 5, 2).date("l4")}) << false << kBehind << false
        << 0 << true << version(1, 5, 5, 2, "l4");
    QTest::newRow("launcher: newest older, no update")
        << false << Service::document({Entry(2).version(1, 5, 5, 0).date("l2")}) << true << kBehind << false
        << 0 << false << version(1, 5, 5, 0, "l2");
    QTest::newRow("launcher: newer, break_down keeps the flag")
        << false << Service::document({Entry(4).version(1, 5, 6, 0).date("l4").breakDown()}) << false
        << kBehind << false << 0 << false << version(1, 5, 6, 0, "l4");
    QTest::newRow("launcher: empty object")
        << false << QByteArray("{}") << true << kNoEntries << false << 0 << true << none;
    QTest::newRow("launcher: zero bytes")
        << false << QByteArray("") << false << kNoEntries << false << 0 << false << none;
}

// A log rendered into its view: the status line under the heading, the line that blocks an
// update, the critical boxes, the update flag and the newest version.
void TestChangeLogRender::outcomes()
{
    QFETCH(bool, isGame);
    QFETCH(QByteArray, log);
    QFETCH(bool, flagBefore);
    QFETCH(QString, status);
    QFETCH(bool, blocked);
    QFETCH(int, boxes);
    QFETCH(bool, flag);
    QFETCH(Version, last);

    Screen screen(game->path());
    screen.load(isGame, log);
    (isGame ? Peer::gameUpdateAvailable(screen.updater) : Peer::launcherUpdateAvailable(screen.updater)) =
        flagBefore;
    // Twice, as after a language change: every rendering rebuilds the view and shows its box.
    for (int rendering = 1; rendering <= 2; ++rendering) {
        screen.render(isGame);
        const QStringList lines = screen.text(isGame).split('\n');
        QVERIFY2(lines.size() >= 4, qPrintable(lines.join('|')));
        QCOMPARE(lines.at(0), UpdateService::webSiteBase().host());
        QCOMPARE(lines.at(1), QString());
        int next = 2;
        if (blocked) {
            QCOMPARE(lines.at(next++), kBlocked);
            QCOMPARE(lines.at(next++), QString());
        }
        const QString versionText = isGame ? "v1.0.0.5 (01.02.2026)" : "v1.5.5.1 (11.10.2026)";
        QCOMPARE(lines.at(next), status + versionText);
        QVERIFY(!lines.mid(next + 1).contains(kBlocked));

        QCOMPARE(screen.report.boxes().size(), boxes * rendering);
        QCOMPARE(isGame ? screen.updater.isFixUpdateAviable() : screen.updater.isLaunchUpdateAviable(), flag);
        const Version newest =
            isGame ? screen.updater.getLastVersionFix() : screen.updater.getLastVersionLaunch();
        QVERIFY2(sameVersion(newest, last), qPrintable(newest.text()));
        // The other log is not touched.
        QCOMPARE(screen.text(!isGame), QString());
        QVERIFY(sameVersion(
            isGame ? screen.updater.getLastVersionLaunch() : screen.updater.getLastVersionFix(), Version()));
    }
    for (const ReportRecorder::Box &box : screen.report.boxes()) {
        QCOMPARE(box.kind, UpdaterOutput::Alert::Critical);
        QCOMPARE(box.title, QString());
        QCOMPARE(box.text, kIncompatible);
    }
}

// An English interface: the ten newest entries without an English text are translated, each
// under its own entry; the older ones show no description.
void TestChangeLogRender::translatesTheTenNewest()
{
    GoogleStandIn google;
    QVERIFY(google.listen());
    Screen screen(game->path());
    screen.updater.setCurrentLang(kEnglish);
    screen.load(true, untranslatedLog(12));

    screen.render(true);

    QStringList asked;
    for (int key = 12; key >= 3; --key)
        asked << QStringLiteral("текст %1").arg(key);
    QCOMPARE(google.askedTexts(), asked);
    for (const HttpTestRequest &request : google.server.requests()) {
        QCOMPARE(request.query.queryItemValue("sl"), QStringLiteral("auto"));
        QCOMPARE(request.query.queryItemValue("tl"), QStringLiteral("en"));
    }
    QStringList lines = screen.text(true).split('\n').mid(4);
    for (int key = 12; key >= 1; --key) {
        QCOMPARE(lines.takeFirst(), QStringLiteral("1.0.1.%1").arg(key));
        QCOMPARE(lines.takeFirst(), QStringLiteral("Новая игра не нужна"));
        if (key >= 3)
            QCOMPARE(lines.takeFirst(), GoogleStandIn::translated(QStringLiteral("текст %1").arg(key)));
        QCOMPARE(lines.takeFirst(), kSeparatorLine);
        QCOMPARE(lines.takeFirst(), QString());
    }
    QCOMPARE(lines, QStringList());
}

void TestChangeLogRender::noTranslationNeeded_data()
{
    QTest::addColumn<int>("lang");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("shown");

    QTest::newRow("Russian interface") << kRussian << QString() << "текст";
    QTest::newRow("Russian interface, English text there") << kRussian << "text"
                                                           << "текст";
    QTest::newRow("English interface, English text there") << kEnglish << "text"
                                                           << "text";
}

void TestChangeLogRender::noTranslationNeeded()
{
    QFETCH(int, lang);
    QFETCH(QString, english);
    QFETCH(QString, shown);

    GoogleStandIn google;
    QVERIFY(google.listen());
    Screen screen(game->path());
    screen.updater.setCurrentLang(lang);
    FakeChangeLogEntry entry(1);
    entry.version(1, 0, 0, 6).text("текст");
    if (!english.isNull())
        entry.textEn(english);
    screen.load(false, Service::document({entry}));

    screen.render(false);

    QCOMPARE(google.server.requestCount(), 0);
    QCOMPARE(screen.text(false).split('\n').mid(4, 2), QStringList({"1.0.0.6", shown}));
}

// Once the translation service was not reached, the rendering asks it no more: one time-out,
// not one per entry. The view ends as if each had failed.
void TestChangeLogRender::unreachableTranslatorAskedOnce()
{
    GoogleStandIn google;
    QVERIFY(google.listen());
    google.silent = true;
    Screen screen(game->path());
    screen.updater.setRequestTimings(ShortTimings::translationIdle(300));
    screen.updater.setCurrentLang(kEnglish);
    screen.load(true, untranslatedLog(3));

    screen.render(true);

    QCOMPARE(google.server.requestCount(), 1);
    QStringList lines = screen.text(true).split('\n').mid(4);
    for (int key = 3; key >= 1; --key) {
        QCOMPARE(lines.takeFirst(), QStringLiteral("1.0.1.%1").arg(key));
        QCOMPARE(lines.takeFirst(), QStringLiteral("Новая игра не нужна"));
        QCOMPARE(lines.takeFirst(), QString());
        QCOMPARE(lines.takeFirst(), kSeparatorLine);
        QCOMPARE(lines.takeFirst(), QString());
    }

    // The next rendering tries again.
    google.silent = false;
    screen.render(true);
    QCOMPARE(google.server.requestCount(), 4);
}

// cancelUpdate while a translation is waited for ends the rendering before the next entry,
// with the view shown from the top.
void TestChangeLogRender::cancelDuringTranslation()
{
    GoogleStandIn google;
    QVERIFY(google.listen());
    google.silent = true;
    Screen screen(game->path());
    screen.updater.setCurrentLang(kEnglish);
    screen.load(true, untranslatedLog(3));
    connect(&google.server, &HttpTestServer::requestReceived, &screen.updater,
            [&] { QTimer::singleShot(0, &screen.updater, [&] { screen.updater.cancelUpdate(); }); });

    screen.render(true);

    QCOMPARE(google.server.requestCount(), 1);
    // The entry waited for still ends with its separator; the next one never starts.
    QCOMPARE(screen.text(true).split('\n').mid(4),
             QStringList({"1.0.1.3", "Новая игра не нужна", kSeparatorLine, ""}));
    // Cancelled, not superseded: the rendering still finishes, so the log is shown from its top.
    QCOMPARE(screen.report.renderingsStarted(Log::Game), 1);
    QCOMPARE(screen.report.renderingsFinished(Log::Game), 1);
}

// A translation that cannot start (the interface locale's language is one the engine does not
// offer) finishes inside translate(): the wait ends at once, for every entry.
void TestChangeLogRender::translationFinishedInsideTranslate()
{
    GoogleStandIn google;
    QVERIFY(google.listen());
    const QLocale previous;
    QLocale::setDefault(QLocale(kUnsupportedInterfaceLanguage));
    Screen screen(game->path());
    screen.updater.setCurrentLang(kEnglish);
    screen.load(true, untranslatedLog(3));
    // Only a wait that never ends meets this.
    QTimer::singleShot(30000, &screen.updater, [&] { screen.updater.cancelUpdate(); });

    screen.render(true);
    QLocale::setDefault(previous);

    QVERIFY(!Peer::cancelled(screen.updater));
    QCOMPARE(google.server.requestCount(), 0);
    const QStringList lines = screen.text(true).split('\n').mid(4);
    QCOMPARE(lines.mid(0, 5), QStringList({"1.0.1.3", "Новая игра не нужна", "", kSeparatorLine, ""}));
    QCOMPARE(lines.size(), 15);
}

void TestChangeLogRender::failedEntryTranslation_data()
{
    QTest::addColumn<QString>("failure"); // the HTTP status the newest entry gets, or "refused"
    QTest::addColumn<int>("asked"); // the translations the service saw

    QTest::newRow("414, a text too long") << "414" << 10;
    QTest::newRow("429, too many requests") << "429" << 10;
    QTest::newRow("500, a fault of the service") << "500" << 10;
    QTest::newRow("connection refused") << "refused" << 0;
}

// An HTTP error leaves its entry without a description and the rendering goes on asking for
// the others; only a service that could not be reached is asked no more in that rendering.
void TestChangeLogRender::failedEntryTranslation()
{
    QFETCH(QString, failure);
    QFETCH(int, asked);

    GoogleStandIn google;
    QVERIFY(google.listen());
    Screen screen(game->path());
    screen.updater.setCurrentLang(kEnglish);
    screen.load(true, untranslatedLog(12));
    const bool refused = failure == QLatin1String("refused");
    bool backAgain = false;
    if (refused) {
        // The service is down for the newest entry and back as soon as that entry is done: a
        // rendering that asked again would be seen.
        const quint16 port = google.server.port();
        google.server.stopListening();
        screen.report.onParagraph = [&, port](Log log, const ReportDocument::Paragraph &) {
            if (log == Log::Game && !backAgain && screen.text(true).contains(kSeparatorLine))
                backAgain = google.server.listen(port);
        };
    } else {
        google.statusFor.insert(QStringLiteral("текст 12"), failure.toInt());
    }

    screen.render(true);

    QVERIFY(!refused || backAgain);
    QCOMPARE(google.server.requestCount(), asked);
    if (!refused) {
        QStringList texts;
        for (int key = 12; key >= 3; --key)
            texts << QStringLiteral("текст %1").arg(key);
        QCOMPARE(google.askedTexts(), texts);
    }
    QStringList lines = screen.text(true).split('\n').mid(4);
    for (int key = 12; key >= 1; --key) {
        QCOMPARE(lines.takeFirst(), QStringLiteral("1.0.1.%1").arg(key));
        QCOMPARE(lines.takeFirst(), QStringLiteral("Новая игра не нужна"));
        if (key == 12 || (key >= 3 && refused))
            QCOMPARE(lines.takeFirst(), QString());
        else if (key >= 3)
            QCOMPARE(lines.takeFirst(), GoogleStandIn::translated(QStringLiteral("текст %1").arg(key)));
        QCOMPARE(lines.takeFirst(), kSeparatorLine);
        QCOMPARE(lines.takeFirst(), QString());
    }
    QCOMPARE(lines, QStringList());
}

void TestChangeLogRender::renderingDuringTranslation_data()
{
    QTest::addColumn<bool>("sameLog");

    QTest::newRow("the game log again, in Russian") << true;
    QTest::newRow("the launcher log") << false;
}

// A language switch while the game log waits for a translation renders the logs again from
// inside that wait. The game log's new rendering takes its view: the waiting one stops and
// writes nothing more, so the view holds one log, every entry once, in the new language. A
// rendering of the other log leaves the waiting one to finish.
void TestChangeLogRender::renderingDuringTranslation()
{
    QFETCH(bool, sameLog);

    GoogleStandIn google;
    google.holdFirst = true;
    QVERIFY(google.listen());
    Screen screen(game->path());
    screen.updater.setCurrentLang(kEnglish);
    screen.load(true, untranslatedLog(3));
    screen.load(false, untranslatedLog(2));
    bool switched = false;
    connect(&google.server, &HttpTestServer::requestReceived, &screen.updater, [&] {
        if (switched)
            return;
        switched = true;
        QTimer::singleShot(0, &screen.updater, [&] {
            if (sameLog) {
                screen.updater.setCurrentLang(kRussian);
                screen.render(true);
            } else {
                screen.updater.setCurrentLang(kRussian);
                screen.render(false);
                screen.updater.setCurrentLang(kEnglish);
            }
            google.server.releaseHeld();
        });
    });

    screen.render(true);

    QVERIFY(switched);
    const QStringList all = screen.text(true).split('\n');
    QCOMPARE(all.count(QStringLiteral("zelmora.ru")), 1);
    QStringList lines = all.mid(4);
    for (int key = 3; key >= 1; --key) {
        QCOMPARE(lines.takeFirst(), QStringLiteral("1.0.1.%1").arg(key));
        QCOMPARE(lines.takeFirst(), QStringLiteral("Новая игра не нужна"));
        const QString text = QStringLiteral("текст %1").arg(key);
        QCOMPARE(lines.takeFirst(), sameLog ? text : GoogleStandIn::translated(text));
        QCOMPARE(lines.takeFirst(), kSeparatorLine);
        QCOMPARE(lines.takeFirst(), QString());
    }
    QCOMPARE(lines, QStringList());
    QCOMPARE(google.server.requestCount(), sameLog ? 1 : 3);
    // The superseded rendering never finishes; the one that took the view does, and is shown
    // from its top.
    QCOMPARE(screen.report.renderingsStarted(Log::Game), sameLog ? 2 : 1);
    QCOMPARE(screen.report.renderingsFinished(Log::Game), 1);
    if (!sameLog)
        QVERIFY(screen.text(false).contains(QStringLiteral("текст 2")));
}

QTEST_MAIN(TestChangeLogRender)
#include "tst_changelogrender.moc"
