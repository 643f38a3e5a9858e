#pragma once

#include "core/archivereader.h"
#include "core/gamelayout.h"
#include "core/gameversion.h"
#include "core/servicerequest.h"
#include "updater/reportdocument.h"
#include "updater/updateroutput.h"

#include <QByteArray>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>

#include <array>
#include <functional>

class ChangeLogIndex;
class FileDownloader;
struct FolderListings;

// The launcher's client of the update service: change logs, game patches and launcher
// updates. Its long operations block the caller while they wait for their replies, pumping
// the event loop, so the window stays live; cancelUpdate() ends every wait for good. It knows
// no widget: what it reports goes to its UpdaterOutput, the main window's views through
// app/updaterviews.h.
//
// The definitions are spread by concern: the object, its request table and servers
// (updater.cpp), the wait (waiting.cpp), what the downloader reports (replies.cpp), the
// change-log fetch (changelogfetch.cpp), reading a change-log document (changelogdocument.cpp),
// the choice of game patches (patchselection.cpp), the check of a patch archive
// (patchinspection.cpp), the versions, flags and views the main window sets and reads
// (versions.cpp), the change-log cache files (changelogcache.cpp) and the rendering of the
// logs (changelogrender.cpp), the game update (patchdriver.cpp), the application of one game
// patch (patchapply.cpp), the backups taken before it (backup.cpp) and the launcher's own
// update (launcherupdate.cpp).
class Updater : public QObject
{
    Q_OBJECT

public:
    // The two logs the updater reports in: the game's and the launcher's.
    using Log = UpdaterLog;

    // A game or launcher version: the numbers major, minor, path, fix of GameVersion, compared
    // as it compares them, and the date it is shown with, which is never compared.
    struct s_game_version : GameVersion
    {
        QString date;

        // "v1.5.5.1 (11.10.2026)" and a line break: how every status line shows a version.
        QString text() const;
    };
    // A download line of an update driver: the text with the update's place (%1 of %2, counted
    // from 1) and the four numbers of its version (%3 to %6).
    static QString downloadLine(const QString &text, int position, int count, const s_game_version &version);

    // Parses an accepted reply of one request kind.
    using Handler = bool (Updater::*)();

    // One request kind: its id (1 to 6), its handler, its URLs with the servers in priority
    // order, and the handler's last result.
    struct s_updater
    {
        int id = 0;
        Handler handler = nullptr;
        QList<QUrl> urls;
        bool result = false;
    };

    // Keeps the game folder at gameRoot, which is also the launcher's folder, up to date.
    explicit Updater(const QString &gameRoot);
    ~Updater() override;

    // For good: every wait ends, and whatever still arrives is ignored.
    void cancelUpdate();
    // How long the updater's requests wait: its downloads and the translations of its change
    // logs. The shipped times unless its owner gives others, as a test does to end them
    // sooner; for the requests sent after the call.
    void setRequestTimings(const ServiceRequest::Timings &timings);

    // --- What the main window sets and reads (versions.cpp) ---
    // The installed game and the running launcher; nothing is rendered.
    void setCurVersionFix(const s_game_version &version);
    void setCurVersionLaunch(const s_game_version &version);
    // The newest entries of the logs as last rendered; zeros before any entry was.
    s_game_version getLastVersionFix() const { return lastGameVersion; }
    s_game_version getLastVersionLaunch() const { return lastLauncherVersion; }
    bool isFixUpdateAviable() const { return gameUpdateAvailable; }
    bool isLaunchUpdateAviable() const { return launcherUpdateAvailable; }
    // The interface language as the translator numbers it (app/updaterviews.cpp holds the two
    // to the same numbers): Russian texts for kRussian, English for any other value; nothing is
    // rendered.
    static constexpr int kRussian = 0;
    void setCurrentLang(int lang);
    // Where the reports go from now on; null sends them nowhere. Not owned: the output
    // unsets itself before it goes.
    void setOutput(UpdaterOutput *output);
    // Asked with the files a game patch is about to replace; only true lets it go on.
    void setBeforeApplyFix(std::function<bool(const QStringList &)> callback);
    // The game view's paragraphs of the last game update, from its start to its end, in
    // order: also those that a rendering of the change log took off the view meanwhile (the
    // lines of every patch applied before a later one failed).
    QStringList lastFixReport() const { return fixReport; }

    // --- The change logs ---
    // Once, at start-up, after the versions and views are set: fetches the logs whose
    // numbers changed on the service, else shows the cached ones, and decides the update
    // flags. Returns when done, or at once when cancelled.
    void startUpdateCLProcess();
    // Loads the cached log into memory when its file opens, and answers its highest key: 0
    // for a log without entries, and when the file does not open (the log in memory stays).
    int getLocalGameCLPathNum();
    int getLocalLauncherCLPathNum();
    // Both cache files can be opened for reading.
    bool checkLocalCL();
    // Renders the log held in memory into its view from scratch and decides its update flag;
    // may wait for machine translations and show a critical box meanwhile.
    void refreshCLFix();
    void refreshCLLauncher();
    // The view's heading: the project web site's domain name and a line break.
    static QString changeLogHeading();
    // The newest entries a rendering shows; a closing line counts the older ones. A log of a
    // million entries (the cap allows that many) would hold the view's memory and layout for
    // minutes, while no player reads past the first few hundred.
    static constexpr int kShownChangeLogEntries = 1000;

    // A status line at the end of a log, as a paragraph of its own in the look of the
    // updater's own lines.
    void report(Log log, const QString &line);
    // Empties the log and its view.
    void clearLog(Log log);
    // What the log holds: what its view shows, when one is set.
    const ReportDocument &logDocument(Log log) const { return log == Log::Game ? gameLog : launcherLog; }

    // The MD5 of the file's whole content, 16 raw bytes; empty when it cannot be read.
    static QByteArray fileChecksum(const QString &path);

    // One URL per base for every request, in the given order, but for the archives only the
    // bases that may deliver them (UpdateService::isArchiveSource). Test seam, reachable from no
    // file or environment variable; an empty list brings back the lists made at construction.
    void setServerBases(const QList<QUrl> &bases);
    // The URLs of request `id` (1 to 6), servers in the order they are asked.
    QList<QUrl> requestUrls(int id) const;

    // Download errors of the whole run; from the third on, no server counts as reached.
    static int err_cnt;

    // --- Game patches ---
    // A game patch the player may reinstall: a change-log entry with an archive.
    struct FixPatch
    {
        QString key;
        int major = 0;
        int minor = 0;
        int path = 0;
        int fix = 0;
        QString date;
    };
    // The patches with an archive from the installed game's base version (the newest
    // incompatible version it has reached) up to the next incompatible version, ascending.
    QList<FixPatch> availableFixPatches() const;
    // Brings the game up to date with the patches of the change log (an empty key), or
    // reinstalls the patches from a key of availableFixPatches() on. Downloads and verifies
    // every archive first, asks the before-apply check once with all their files, then
    // applies them in order, each applied patch becoming the installed version. True when
    // there was nothing to do or every patch is in; blocks the caller meanwhile, the window
    // staying live.
    bool startUpdateFixProcess(const QString &fromKey = QString());
    // Downloads and applies every launcher update newer than the running launcher, skipping
    // one that no server delivers. True only when at least one was found and every one found
    // is in: then the launcher is to restart. Blocks the caller meanwhile, the window live.
    bool startUpdateLaunchProcess();
    // Whether a downloaded patch archive may be applied over the game folder at gameRoot:
    // present and not empty, its checksum, every entry name, no file twice whatever the letter
    // case, at least one file; in verify mode also a trial extraction below
    // ".zel-mods/downloads" of that folder. `files` receives the game paths it writes, in
    // archive order; `message` (may be null) the reason of a refusal. Reads the archive only;
    // verify mode writes only into its own temporary folder, which it always removes.
    static bool inspectFixArchive(const QString &gameRoot, const QString &archivePath,
                                  const QMap<QByteArray, QByteArray> &headers, QStringList &files,
                                  QString *message, bool verify);

signals:
    // A launcher update is about to be applied: its log is what the player should see now.
    void launcherLogWanted();

private slots:
    bool parseFixCLNum();
    bool parseLauncherCLNum();
    bool parseFixCL();
    bool parseLauncherCL();
    // Applies the game patch archive at downloadedFilePath over the game folder: every file
    // of the patch in place and true, or the game files as they were and false. A patch cut
    // short before is taken back first (PatchJournal).
    bool parseFixFiles();
    // Applies the launcher update archive at downloadedFilePath over the launcher folder:
    // each new file written beside its file and renamed over it, the old one kept under its
    // ".old" name, every file of the update or none (LauncherJournal).
    bool parseLauncherFiles();
    void endOfDownload();
    void downloadError(const QString &error);
    void fileDownloadedWithHeaders(const QString &filePath, const QMap<QByteArray, QByteArray> &headers);

private:
    friend class UpdaterTestPeer;

    // updater.cpp
    // A file or folder of the game folder by its relative name.
    QString gameFile(const QString &relative) const;
    s_updater *requestRecord(int id);
    const s_updater *requestRecord(int id) const;
    bool runHandler(s_updater &record);

    // waiting.cpp
    // Pumps the event loop, sleeping while nothing happens, as long as pending() holds.
    // False when the updater was cancelled: the caller returns at once.
    bool waitWhile(const std::function<bool()> &pending);
    // Handles what the event loop has pending, without waiting for more: a long step lets the
    // window live between its pieces. False when the updater was cancelled.
    bool letEventsRun();
    // One request on one server: starts it (into `targetFile` for the archive requests, else
    // in memory) and waits until its answer is accepted or failed, or until stopWhen() holds.
    // False when cancelled; otherwise `currentRequest` tells how it ended: 0 accepted,
    // 7 failed, still the id when stopWhen() ended the wait.
    bool awaitRequest(int id, const QUrl &url, const QString &targetFile = QString(),
                      const std::function<bool()> &stopWhen = nullptr);
    enum class ArchiveAttempt { Delivered, Failed, Cancelled };
    // One download of a patch or launcher archive (the record of request 5 or 6) from one of
    // its servers into `target`, the bar showing "Загрузка position+1/count"; the file slot
    // hands the archive on meanwhile. Delivered when it arrived and was taken (applied, or
    // only recorded while deferApply is set).
    ArchiveAttempt downloadArchive(const s_updater &record, int server, const QString &key,
                                   const QString &target, int position, int count);

    // changelogcache.cpp
    // Reads the cached log whole into `document` when the file opens and answers its highest
    // key; 0 for a log without entries, and when the file does not open (`document` stays).
    // A long log is read in pieces, the event loop running between them.
    int loadCachedLog(const QString &path, QByteArray &document);
    void createGameJSONLocalFile(const QByteArray &data);
    void createLaucnherJSONLocalFile(const QByteArray &data);

    // changelogrender.cpp
    void renderChangeLog(bool game);
    // Reads the whole log into the index in pieces, the event loop running between them, as
    // long as goesOn() holds; false when it stopped first.
    bool readChangeLog(ChangeLogIndex &index, const std::function<bool()> &goesOn);
    // The entry's description by the interface language, machine-translated for the newest
    // entries that have no English text. `translatorUnreachable` carries over the entries of
    // one rendering: once the service was not reached, the rest are not asked. Once
    // superseded() holds, nothing more is written and the wait ends.
    void appendEntryText(Log log, const QJsonObject &entry, int position, bool &translatorUnreachable,
                         const std::function<bool()> &superseded);
    // Moves the game log's lines from fixReportFrom on into fixReport, while a game update
    // runs.
    void collectFixReport();
    // A paragraph at the end of the log, handed to the output.
    void writeParagraph(Log log, const QString &text, ReportDocument::Look look = ReportDocument::Look::Text,
                        bool bold = false, Qt::Alignment alignment = Qt::AlignLeft);
    // Whether the output shows the log, or the progress.
    bool showsLog(Log log) const { return output && output->showsLog(log); }
    bool showsProgress() const { return output && output->showsProgress(); }
    // The progress's text; its steps, kept here, since a step counts on from the last value.
    void setProgressFormat(const QString &format);
    void setProgress(int value, int maximum);
    // One step on; never past the maximum, where a bar would not go either.
    void stepProgress();
    void alert(UpdaterOutput::Alert kind, const QString &title, const QString &text);

    // replies.cpp
    // An answer that is none fails the request: `reason` ends the lines of the view.
    void rejectAnswer(int id, const QString &reason);
    void showConnectionError(bool withText);

    // changelogdocument.cpp
    // The document as a JSON object; empty when it is none.
    static QJsonObject changeLogObject(const QByteArray &document);
    // A key's place in the log: its base-10 value, 0 when it is no number.
    static int changeLogKeyValue(const QString &key);
    // The keys of the log's versions (UpdateService::isVersionKey) from the oldest entry to
    // the newest; an entry under any other key is no version and read by no one.
    static QStringList changeLogKeysAscending(const QJsonObject &log);
    // An entry's "version" numbers with its "date"; a missing or mistyped member reads as 0.
    static s_game_version entryVersion(const QJsonObject &entry);

    // patchinspection.cpp
    // Opens the archive and lists the game files it writes, checking every entry name and
    // that no file comes twice; the steps of inspectFixArchive after the checksum.
    static bool listFixArchive(ArchiveReader &reader, const QString &archivePath, QStringList &files,
                               QString *message);

    // patchapply.cpp
    // Recreates below the target every folder below the source, each spelled as the target
    // already spells it; a folder that cannot be made is reported in the game view. With
    // `listings`, the lookups of the operation are shared.
    void copyFolders(const QString &source, const QString &target, FolderListings *listings = nullptr);

    // backup.cpp
    // Reports the archive unpacked and the backup scan begun, the bar counting its entries.
    void beginBackupScan(Log log, int entries);
    // Visits every entry of an open archive that the update rules accepted, with its accepted
    // path, handling pending events before each and moving the bar by one after it. False as
    // soon as the updater is cancelled or a visit returns false.
    bool scanEntries(const ArchiveReader &reader,
                     const std::function<bool(const ArchiveReader::Entry &entry, const QString &path)> &visit);
    // Whether an existing file differs from its new copy, by MD5; both digests are kept for
    // the later steps. A folder or an unreadable file in the way has no digest and counts as
    // changed: its backup then fails before anything is replaced.
    static bool changedOnDisk(const QString &existing, const QString &newCopy, QByteArray &oldMd5,
                              QByteArray &newMd5);
    // Renews "backup_prev_path" and copies the game files into it by their relative paths.
    // False, with the path that failed, when the folder cannot be renewed, a copy fails, or a
    // copy's MD5 differs from the one given for its path in `md5ByPath`.
    bool doBackUp(QList<QFileInfo> *files, const QHash<QString, QByteArray> &md5ByPath = {},
                  QString *failedPath = nullptr);
    // The same for the launcher's files and "backup_prev_launcher".
    bool doBackUplauncher(QList<QFileInfo> *files, const QHash<QString, QByteArray> &md5ByPath = {},
                          QString *failedPath = nullptr);
    static bool backUpFiles(const QString &root, const QString &folder, const QList<QFileInfo> &files,
                            const QHash<QString, QByteArray> &md5ByPath, QString *failedPath);

    // archiverun.cpp
    // The road of both updates from a downloaded archive to its files in place: the journal
    // of an update cut short settled, the archive checked and unpacked into the run's
    // temporary folder, every entry scanned and the files it changes backed up, then the run's
    // own replacement; every exit removes the archive and the temporary folder. Each update
    // gives its folders and the steps in which it differs (archiverun.h).
    struct ArchiveRun;
    bool applyArchive(const ArchiveRun &run);

    // patchdriver.cpp
    // The game update itself, for startUpdateFixProcess, which keeps its report.
    bool runFixUpdate(const QString &fromKey);

    // patchselection.cpp
    // The patches to download, ascending: (entry key, the version it brings).
    using FixSelection = QList<QPair<QString, s_game_version>>;
    // The selection step of a game update: an empty key selects every patch newer than the
    // installed game, a key from availableFixPatches() every patch from it on. Either fills
    // `selection` and returns true, or leaves it empty and returns what the whole update
    // returns, after at most one line in the game view.
    bool selectFixPatches(const QString &fromKey, FixSelection &selection);

    QString gameRoot;
    s_game_version lastGameVersion;
    s_game_version currentGameVersion;
    s_game_version lastLauncherVersion;
    s_game_version currentLauncherVersion;
    QByteArray gameChangeLog;
    QByteArray launcherChangeLog;
    int language = 0;
    QString gameVersionText;
    QString launcherVersionText;
    bool gameUpdateAvailable = false;
    bool launcherUpdateAvailable = false;
    bool gameChangeLogParsed = false;
    bool launcherChangeLogParsed = false;
    bool fixFilesOk = false;
    bool launcherFilesOk = false;
    bool gameNumberFetched = false;
    bool launcherNumberFetched = false;
    bool replyArrived = false;

    // The six request kinds, by id - 1, and the lists the drivers walk.
    std::array<s_updater, 6> requests;
    QList<s_updater *> numberRequests;
    QList<s_updater *> changeLogRequests;
    QList<s_updater *> fixRequests;
    QList<s_updater *> launcherRequests;
    // The URL lists as construction made them, for setServerBases({}).
    QVector<QList<QUrl>> constructedUrls;

    UpdaterOutput *output = nullptr;
    // What each log holds; the output, when it shows the log, shows the same.
    ReportDocument gameLog;
    ReportDocument launcherLog;
    int progressValue = 0;
    int progressMaximum = 0;
    // The request being waited for: 1 to 6 while waiting, 0 accepted or idle, 7 failed.
    int currentRequest = 0;
    // Every URL a request was started for, in order: what the tests read to see which server
    // was asked for what.
    QList<QUrl> requestLog;
    FileDownloader *downloader = nullptr;
    ServiceRequest::Timings requestTimings;
    QString downloadedFilePath;
    QMap<QByteArray, QByteArray> downloadedFileHeaders;
    int localGameNumber = -1;
    int localLauncherNumber = -1;
    int remoteGameNumber = 0;
    int remoteLauncherNumber = 0;
    QString gameChangeLogFile = GameLayout::kGameChangeLog;
    QString launcherChangeLogFile = GameLayout::kLauncherChangeLog;
    bool cancelled = false;
    // While set, a finished game-patch download is only recorded, not applied.
    bool deferApply = false;
    // Each rendering of a log takes the next number; one whose number is no longer the
    // latest was superseded.
    quint64 gameRendering = 0;
    quint64 launcherRendering = 0;
    // The report of the game update: what its game log held outside renderings of the change
    // log.
    // fixReportFrom is the first paragraph not yet taken, -1 while a rendering fills the view.
    bool fixUpdateRunning = false;
    int fixReportFrom = -1;
    QStringList fixReport;
    std::function<bool(const QStringList &)> beforeApplyFix;
};
