#pragma once

#include "core/existingcase.h"
#include "core/gameversion.h"
#include "core/servicerequest.h"
#include "mods/installedmods.h"
#include "mods/modoperation.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class LockFile;
class ObjectStoreChange;
namespace FileOps {
class ChangedFolders;
class SyncBatch;
}
class QTimer;

// The mod manager engine: one object for the whole program that knows the catalog of the
// mod service, the updates feed and news, and the installed mods with their shared files
// and compatibility patches; it talks to the mod service and changes the game folder.
//
// Queries answer at once from memory. Network work is asynchronous and reports through the
// signals. File changes run synchronously, each one a journaled transaction under the
// storage root ".zel-mods" in the game folder (its layout: storelayout.h).
//
// Public is what the main window, the mod windows and the updater use; the steps of the
// transactions are private, and tests reach them through ModsTestPeer (tests/support).
// The definitions are split by concern, one file each: mods.cpp (object and queries),
// catalogclient.cpp (mod service client and catalog cache), gameversion.cpp, updates.cpp
// (updates feed, news, unread state), storage.cpp (paths, path rules, file primitives, object
// store), state.cpp (state.json), journal.cpp (journal and recovery), installroad.cpp,
// staging.cpp (manifest validation and archive staging), localarchive.cpp, apply.cpp (plain
// install and update), layers.cpp (layered change), mergestep.cpp, compatibility.cpp,
// pruning.cpp (object pruning and merge notices), removal.cpp and repair.cpp (repair removal).
class Mods : public QObject
{
    Q_OBJECT

public:
    Mods(const QUrl &catalogUrl, const QString &gameDir, QObject *parent = nullptr);
    ~Mods() override;

    // One installed file of a mod, as state.json and the journal keep it (mods/filerecord.h).
    using FileRecord = ModFileRecord;

    // --- State read by the windows ---
    const QUrl &catalogUrl() const { return m_catalogUrl; }
    const QJsonObject &catalog() const { return m_catalog; }
    const QJsonArray &news() const { return m_news; }
    const QSet<QString> &unreadCommentIds() const { return unreadComments; }
    const QSet<QString> &newMods() const { return newSlugs; }
    const QSet<QString> &updatedMods() const { return updatedSlugs; }
    // What the news tab holds unread: new mods, updated mods and comments together.
    int unreadCount() const { return newSlugs.size() + updatedSlugs.size() + unreadComments.size(); }
    const QString &localGameVersion() const { return m_localGameVersion; }
    const QString &stateError() const { return m_stateError; }
    bool isCatalogAvailable() const { return catalogAvailable; }
    bool isStateValid() const { return stateValid; }
    bool isBusy() const { return busy; }
    bool operationsSuspended() const { return suspended; }

    // --- Queries on the installed mods ---
    bool isInstalled(const QString &slug) const;
    QString installedVersion(const QString &slug) const;
    QString installedGameVersion(const QString &slug) const;
    QJsonObject installedInfo(const QString &slug) const;
    bool isLocalInstalled(const QString &slug) const;
    QString displayName(const QString &slug) const;
    QStringList installedSlugs() const;

    void setLanguage(const QString &language);
    void setOperationsSuspended(bool suspended);
    // Stops every request for good: called once when the main window closes.
    void cancelRequests();

    // --- Mod service client and catalog cache ---
    // The mod service's own catalog, used when neither the environment nor launcher.ini
    // names another.
    static QUrl defaultCatalogUrl();
    // A service path ("/mods/api/stats", a detail path with its query) on the catalog's host.
    QUrl endpoint(const QString &path) const;
    // How long every request to the mod service waits, the engine's own and its windows'
    // (ModServiceRequest): the shipped times unless the engine's owner gives others, as a
    // test does to end its requests sooner. For the requests sent after the call.
    void setRequestTimings(const ServiceRequest::Timings &timings) { m_requestTimings = timings; }
    const ServiceRequest::Timings &requestTimings() const { return m_requestTimings; }
    // Every reply that arrives ends in one catalogStatus; with a catalog, statistics follow.
    void refreshCatalog();
    void requestDetail(const QString &slug, const QString &language);

    // --- Game-version status ---
    void setLocalGameVersion(const QString &version);
    // "current", "outdated", "future" or "unknown" against localGameVersion().
    QString localGameStatus(const QString &slug) const;
    QString installedGameStatus(const QString &slug) const;
    // The catalog offers another release of an installed catalog mod.
    bool installedUpdateAvailable(const QString &slug) const;

    // --- Updates feed, news and unread state ---
    void refreshUpdates();
    // Acknowledges everything unread; false (and nothing cleared) when it cannot be saved.
    bool markUpdatesSeen();
    bool newsEntryUnread(const QJsonObject &entry) const;

    // --- Install and update road ---
    // Each call made while neither busy nor suspended ends in exactly one operationFinished
    // for the slug: at once for a refusal, else when the road ends. Calls made while busy or
    // suspended are ignored without a signal.
    void install(const QString &slug);
    void update(const QString &slug);

    // --- Local ZIP mods ---
    // Installs a ZIP file from the player's disk that holds, at any folder depth, one game
    // root with a Program folder, a RESOURCE folder or both; only what lies below those two
    // folders is installed, by the same plain or layered install as a catalog mod. Name,
    // author and description are the player's. Synchronous; slug receives the new
    // "local_<32 hex digits>" slug on success. A failure leaves the game folder and the store
    // as they were, unless an undo failed: then the state is invalid until the next start.
    bool installLocalArchive(const QString &zipPath, const QString &name, const QString &author,
                             const QString &description, QString *slug = nullptr, QString *error = nullptr);

    // --- Repair removal of all mods ---
    // Takes every installed mod, layer and compatibility patch out of the game folder in one
    // layered transaction, for the game's patch reinstall: each game path any mod wrote gets
    // the game's own version back (or goes, when the game had none), even where the player
    // changed the mod's file since. True when no mod is installed any more. False: one
    // message, and everything as before, unless the undo itself failed: then the state is
    // invalid and journal.json stays for the next start.
    bool removeAllForRepair(QString *error = nullptr);

    // --- Merge notices ---
    // The notice that some of the mod's files were merged automatically with other mods'
    // changes; empty when none were.
    QString automaticMergeWarning(const QString &slug) const;
    // Display names of the compatibility patches that resolve files the mod shares.
    QStringList activeCompatibilityPatches(const QString &slug) const;

    // --- Mod removal ---
    // Takes one mod out of the game folder: its own files go, the game files it replaced come
    // back, the folders it created go while empty; a layered path passes to the remaining
    // owners or back to the base. True: removed, installedChanged emitted. A failure after the
    // journal leaves the state invalid; the next start finishes the removal.
    bool remove(const QString &slug, QString *error = nullptr);
    // Checks every listed mod (repeats dropped), then removes them one after the other; the
    // first failure stops the list, and the mods removed before it stay removed.
    bool removeSelected(const QStringList &slugs, QString *error = nullptr);
    bool removeAll(QString *error = nullptr);
    // The installed mods with a file at one of the game paths, inside one of them or above
    // one of them, compared case-folded with either separator; in key order, each once.
    QStringList modsOverlappingFiles(const QStringList &paths) const;

signals:
    void catalogChanged();
    void updatesChanged();
    void catalogStatus(const QString &message);
    void detailReady(const QString &slug, const QJsonObject &detail);
    void operationStatus(const QString &message);
    void operationFinished(const QString &slug, bool success, const QString &message);
    void installedChanged();
    void downloadProgress(qint64 received, qint64 total);

private:
    // Tests reach the transaction steps, the in-memory tables and the test-only limits
    // through this one peer, defined in tests/support.
    friend class ModsTestPeer;

    // Clears stateValid for the rest of the run and keeps the message for stateError().
    void markStateInvalid(const QString &message);
    // Takes the lock on the store, then reads state.json and finishes an interrupted operation,
    // as a start does. While another engine holds the lock, nothing of the store is read or
    // touched: the state is invalid with a message that says so, and the lock is tried again
    // now and then and by every operation. False when the store is not usable now.
    bool openStore();
    // Tries again to take a store that another engine held; announces the outcome to the windows.
    void retryStoreLock();
    // While another engine holds the store: what it has installed, as its state file says, for
    // the windows to show (nothing is changed from here); read again only once the file changed.
    void readHeldState();
    // Every operation asks first: false, with the message, while another engine holds the store.
    bool storeAvailable(QString *error);

    // --- Storage layout, path rules and file primitives (storage.cpp) ---
    QString modStorageName(const QString &slug) const;
    QString statePath(const QString &name) const;
    QString gamePath(const QString &path) const;
    QString backupPath(const QString &slug, const QString &path) const;
    QString updateSnapshotPath(const QString &slug, const QString &path) const;
    QString objectPath(const QString &digest) const;
    static bool safeRelativePath(const QString &path);
    bool safeGameTarget(const QString &path, QString *error = nullptr) const;
    // While an object of this class exists, safeGameTarget remembers the folders it found
    // clear (no link, nothing but a folder, or nothing yet) and does not look at them again:
    // an install checks each of thousands of paths several times, and meanwhile only the
    // install itself changes the game folder, making nothing there but folders and files.
    class FolderChecks
    {
    public:
        explicit FolderChecks(const Mods &mods);
        ~FolderChecks();
        FolderChecks(const FolderChecks &) = delete;
        FolderChecks &operator=(const FolderChecks &) = delete;

    private:
        const Mods &m_mods;
    };
    // The entries of game folders by case-folded name, read once and reused by the path
    // lookups of one operation, with the names those lookups chose for what does not exist
    // yet; valid only until that operation changes the game folder.
    using FolderListings = ::FolderListings;
    QString gamePathWithExistingCase(const QString &path, QString *error = nullptr,
                                     FolderListings *listings = nullptr) const;
    static QByteArray sha256File(const QString &path);
    // A file matches a stored digest only when both exist: a missing or unreadable file hashes
    // to the empty text, which must not pass for the empty digest of a damaged record.
    static bool fileHasDigest(const QString &path, const QString &digest);
    // What lies at a path now: the digest of its file, or "" when nothing is there. An entry
    // that exists but cannot be read gives a text that equals no digest, so it never passes
    // for an absent file.
    static QString presentDigest(const QString &absolute);
    // Whether the mod's backup keeps a game file of the record's path: the record says so, or
    // a backup lies there whatever the record says. A hand-edited flag must never make a
    // removal delete a game file whose only other copy then goes with the backups.
    bool keepsOriginal(const QString &slug, const FileRecord &record) const;
    // How a copy reaches the disk: with the batch of the running change, made durable at once
    // before the journal is written and before it is deleted (the backups, snapshots and game
    // files of a change, each named by the journal that follows or precedes them), or on its
    // own as it commits. Objects take the second way: an object's name promises its content,
    // and an existing object is only ever verified, so a power cut must never leave a name
    // without its bytes.
    enum class Sync {
        Batched,
        OnCommit,
    };
    bool copyAtomically(const QString &source, const QString &target, QString *error = nullptr,
                        Sync sync = Sync::Batched) const;
    // Puts a staged file in place by renaming it: its bytes are written once, and its staged
    // name goes with the move. The game file it replaces keeps its mode bits, as under a copy.
    // Noted in the batch, like a copy.
    bool moveStagedFile(const QString &staged, const QString &target, bool replacing, QString *error) const;
    // A path as the player finds it in messages: relative to the game folder when it lies inside.
    QString shownPath(const QString &absolute) const;
    bool storeObject(const QString &source, const QString &digest, QString *error = nullptr) const;
    // storeObject for a change that notes what it stored, so that it can take it out again.
    bool storeChangeObject(ObjectStoreChange &objects, const QString &source, const QString &digest,
                           QString *error) const;
    // The pre-image of a game path, what an undo must put back: *current receives the digest of
    // what lies there now (empty: nothing), that content is stored as an object of the change,
    // and the path with the digest is appended to the journal's paths.
    bool recordPreImage(ObjectStoreChange &objects, QJsonArray &journalPaths, const QString &path,
                        QString *current, QString *error) const;

    // --- Game-version status (gameversion.cpp) ---
    // localGameStatus as the value the engine decides by; the text is for the windows.
    GameStatus catalogGameStatus(const QString &slug) const;

    // --- Mod service client and catalog cache (catalogclient.cpp) ---
    // A request of the engine, not yet sent: a child of the engine, with the body cap and the
    // engine's timing of its kind (a document's deadline, an archive's low-speed limit),
    // following no redirect unless the caller says so.
    ServiceRequest *newRequest(const QUrl &url, qint64 cap,
                               ServiceRequest::Kind kind = ServiceRequest::Kind::ModDocument);
    // A JSON document of the service, revalidated with the ETag when one is given.
    ServiceRequest *documentRequest(const QUrl &url, qint64 cap, const QByteArray &etag,
                                    QNetworkRequest::RedirectPolicy redirects);
    // A manifest ("/mods/manifest/" and the file name as one path segment); redirects are not
    // followed, as the manifest comes from the mod service itself.
    ServiceRequest *manifestRequest(const QString &fileName);
    // An archive ("/mods/download/" and the file name), its body streamed to the receiver and
    // its progress forwarded as downloadProgress.
    ServiceRequest *archiveRequest(const QString &fileName, QNetworkRequest::RedirectPolicy redirects,
                                   std::function<bool(const QByteArray &)> receiver);
    // Sends the request, kept in *running (when given) until it finishes; the handler runs
    // once, then, with *running already cleared.
    void sendRequest(ServiceRequest *request, QPointer<ServiceRequest> *running,
                     std::function<void(const ServiceReply &)> handler);
    // The body of an answer as one JSON object; false when it was cut off at its cap or is
    // anything else.
    static bool readObjectBody(const ServiceReply &reply, QJsonObject *object);
    // A whole answer with status 200 whose body is one JSON object.
    static bool readAnswer(const ServiceReply &reply, QJsonObject *object);
    // A file under the storage root as one JSON object, read no further than one byte past
    // the cap; false when it cannot be opened, is larger or is anything else.
    bool readObjectFile(const QString &name, qint64 cap, QJsonObject *object) const;
    // The catalog URL as catalog.source and updates.json store it.
    QByteArray encodedCatalogUrl() const;
    void loadCatalogCache();
    void onCatalogReply(const ServiceReply &reply);
    void refreshStats();
    void onStatsReply(const ServiceReply &reply);
    bool mergeStats(const QJsonObject &answer);
    // The compatibility keys of a detail document, merged into the slug's catalog entry;
    // true when one of them changed.
    bool mergeDetail(const QString &slug, const QJsonObject &detail);
    void onDetailReply(const ServiceReply &reply, const QString &slug, const QByteArray &etagAtRequest);

    // --- Updates feed, news and unread state (updates.cpp) ---
    void loadUpdatesState();
    void onUpdatesReply(const ServiceReply &reply);
    // Takes one updates answer (status 200, body parsed); false, with nothing changed, when
    // it is to be ignored.
    bool acceptUpdates(const QJsonObject &answer, const QByteArray &etag);
    void updateUnreadSets(const QJsonObject &answerMods);
    void walkNews(const QJsonObject &answerMods, const QJsonObject &previous, bool feedWasEmpty);
    void processComments(const QJsonArray &comments, const QJsonObject &answerMods);
    void addNews(const QString &slug, const QJsonObject &entry, const QJsonObject &previous, bool isNew);
    void trimNews();
    bool saveUpdatesState() const;

    // --- Installed-state file (state.cpp) ---
    static QJsonArray filesToJson(const QList<FileRecord> &files);
    static QList<FileRecord> filesFromJson(const QJsonArray &array);
    QList<FileRecord> installedFiles(const QString &slug) const;
    bool loadState(QString *error = nullptr);
    bool saveState(QString *error = nullptr);
    // What saveState writes: the file in pieces, most of them each installed mod's kept text.
    QByteArrayList statePieces() const;
    QByteArray stateText() const { return statePieces().join(); }
    // Stores an installed entry under the slug with its archive_hash in lower case, whatever
    // case the catalog used: compatibility patches compare it exactly.
    void setInstalledEntry(const QString &slug, QJsonObject entry);

    // --- Journal and recovery (journal.cpp) ---
    // journal.json names the one change of game files in progress and where the data to undo
    // or finish it lies. It is written before the first game file changes and deleted only
    // after state.json describes the result, so a start that finds it can always bring the
    // game folder and the state back to one consistent point.
    // The journal of a plain install or removal (JournalKind::Install or Remove): the slug and
    // its file records.
    bool writeJournal(JournalKind kind, const QString &slug, const QList<FileRecord> &files,
                      QString *error = nullptr);
    bool clearJournal(QString *error = nullptr);
    bool recoverTransaction(QString *error = nullptr);
    // Takes a mod's files out of the game folder and puts back the game files they replaced.
    bool restoreFiles(const QString &slug, const QList<FileRecord> &files, QString *error = nullptr) const;
    // Brings the old version of an interrupted or failed update back, state and journal included.
    bool rollbackUpdate(const QString &slug, const QJsonObject &oldEntry, const QList<FileRecord> &oldFiles,
                        const QList<FileRecord> &newFiles, QString *error = nullptr);
    // Puts every path of a layered journal back to its recorded content and restores the
    // three maps it holds; the journal stays unless the state was saved.
    bool restoreLayeredJournal(const QJsonObject &journal, QString *error = nullptr);
    bool journalExists() const;
    // One game path and the content it is to get: the object of hash, or no file when hash is
    // empty. current is the digest of what lies there now, where known: a path that already
    // holds its version is not rewritten.
    struct PathWrite
    {
        QString path;
        QString hash;
        QString current;
    };
    // The one step that puts game files in place from the object store, for the layered
    // change, the repair removal and the undo of a layered journal: each path in order passes
    // the path check again, then is deleted, or copied from its object and verified. Stops at
    // the first failure. The folders the copies create are appended to createdFolders when
    // given. A failed path check or copy always leaves its message; a failed delete or a copy
    // that does not verify leaves one only with wordEveryFailure.
    bool writePathsFromObjects(const QList<PathWrite> &writes, QStringList *createdFolders, QString *error,
                               bool wordEveryFailure = true);
    // The journal of a change of several game paths (layered change, repair removal): the three
    // maps as they were and every path with the digest of its pre-image.
    static QJsonObject layeredJournal(const QJsonObject &oldMods, const QJsonObject &oldLayers,
                                      const QJsonObject &oldPatches, const QJsonArray &paths);
    // Commits a whole journal object (every kind) and makes its directory entry durable;
    // false, with no message, when it could not be written. The callers word the failure.
    bool writeJournalObject(const QJsonObject &journal);
    // The one way recorded created_dirs leave the game folder: repeats dropped, deepest
    // first, and each only when it passes the path check, is reached without a link, is a
    // real folder and is empty. Failures are not reported.
    void removeCreatedDirs(const QStringList &folders) const;
    // Once no journal is left, deletes what a run that stopped outside its journal left in
    // the storage root: staged files, update snapshots and downloaded archives. Failures are
    // not reported; the next start tries again.
    void removeOperationLeftovers() const;

    // --- Install and update road (installroad.cpp) ---
    // The context of one install or update, shared by the handlers of its requests.
    struct InstallOperation;
    using InstallOperationPtr = std::shared_ptr<InstallOperation>;
    // kind is Install or Update.
    void startInstall(const QString &slug, ModOperation kind);
    void onManifestReply(const ServiceReply &reply, const InstallOperationPtr &operation);
    void startArchiveDownload(const InstallOperationPtr &operation);
    void onArchiveReply(const ServiceReply &reply, const InstallOperationPtr &operation);
    // Verified download to installed mod: staging, the change check and the apply.
    void installDownloadedArchive(const InstallOperationPtr &operation);
    // The downloaded archive and the staged files of the operation go.
    void discardInstallFiles(const InstallOperation &operation);
    // Ends the running operation with its one operationFinished.
    void finishInstall(const QString &slug, bool success, const QString &message);

    // --- Manifest validation and archive staging (staging.cpp) ---
    // Checks a mod manifest against the selected slug, the path rules, the size limits
    // (those of local mods when local is set) and the files of the other installed mods;
    // appends one record per file entry, in manifest order, to files.
    bool validateManifest(const QString &slug, const QJsonObject &manifest, QList<FileRecord> *files,
                          QString *error = nullptr, bool local = false) const;
    // Unpacks the archive into the slug's staging folder, accepting exactly the files of the
    // records, each byte for byte. Files verified before a failure stay: the caller removes
    // the staging folder after every attempt.
    bool stageArchive(const QString &zipPath, const QString &slug, const QList<FileRecord> &files,
                      QString *error = nullptr) const;
    // staging/<storage name> in the storage root, or a relative path inside it.
    QString stagingPath(const QString &slug, const QString &path = QString()) const;

    // --- Local ZIP mods (localarchive.cpp) ---
    // Finds the game root of a local archive (gameroot.h) and unpacks the files below its
    // Program and RESOURCE folders into the slug's staging folder, spelled as the game folder
    // spells the existing parts; appends one record per file, checked as a local mod manifest.
    // *needed receives the room its files take on the disk once they are known.
    bool stageLocalArchive(const QString &zipPath, const QString &slug, QList<FileRecord> *files,
                           QString *error = nullptr, qint64 *needed = nullptr) const;
    // What one file of a local archive and all of them together may unpack to. Tests lower
    // them on the engine they build (ModsTestPeer), so that none inflates gigabytes.
    struct LocalLimits
    {
        qint64 file = 512 * 1024 * 1024;
        qint64 total = 2147483648; // 2 GiB
    };
    // A new "local_" slug that is neither installed nor in the catalog.
    QString drawLocalSlug() const;

    // --- Refusals that name their cause (refusals.cpp) ---
    // The English text when the engine's language is "en", else the Russian one.
    QString inLanguage(const QString &english, const QString &russian) const;
    // "1,5 МБ" or "1.5 MB": a size as the player reads it in a message.
    QString sizeText(qint64 bytes) const;
    // False, with a message that names the cause and what to do, for an archive entry that is
    // protected by a password or packed with a method the reader cannot unpack (the entry's
    // method and mark as ArchiveReader gives them). name is the entry's name as shown.
    bool unpackable(quint16 method, bool encrypted, const QString &name, QString *error) const;
    // The room on the disk that files of these sizes take in the store, with its own files.
    static qint64 spaceNeeded(const QList<qint64> &sizes);
    // Free bytes on the disk of the storage root; -1 when the system does not tell.
    qint64 spaceAvailable() const;
    QString noSpaceMessage(qint64 needed) const;
    // False, with noSpaceMessage, when the disk has less room than needed.
    bool roomFor(qint64 needed, QString *error) const;

    // --- Plain install and update (apply.cpp) ---
    // Puts the staged files of a mod that is not installed into the game folder, backing up
    // every game file they replace; a change that touches a shared or layered path goes to
    // the layered change instead.
    bool applyInstall(const QString &slug, const QJsonObject &entry, QList<FileRecord> files,
                      QString *error = nullptr);
    // Replaces an installed mod's files by the staged files of its new version, keeping the
    // game's originals that the old version backed up.
    bool applyUpdate(const QString &slug, const QJsonObject &entry, QList<FileRecord> files,
                     QString *error = nullptr);
    // The folders on the way to a game path that do not exist yet, shallowest first.
    QStringList missingAncestorFolders(const QString &path) const;
    // Copies a game file into the mod's backup folder and checks the copy; false (with a
    // message only when the copy gave one) when the file is unreadable or the copy differs.
    bool backUpGameFile(const QString &slug, FileRecord &record, QString *error) const;
    // The installed entry of a plain install or update, built from the catalog (or local) entry.
    static QJsonObject plainInstalledEntry(const QJsonObject &entry, const QList<FileRecord> &files,
                                           bool withLocalKeys);

    // --- Repair removal of all mods (repair.cpp) ---
    // Working data of one removeAllForRepair call.
    struct RepairPlan;
    // Adds one game path of an installed record to the plan: the version to put back, and the
    // current content stored as an object for the undo.
    bool planRepairPath(RepairPlan &plan, const QString &slug, const FileRecord &record,
                        QString *error) const;

    // --- Three-way line merge step (mergestep.cpp) ---
    // The merge step of the layered change, for a layered path whose owners (two or more)
    // bring differing versions and that no compatibility patch resolves. layerPath is spelled
    // as in the game folder and key is its case-folded form; baseHash is empty when the game
    // had no file there; versionHashes and owners are in owner order; slug is the mod being
    // changed. Every object named must already be verified in the object store.
    // True: the merged text is stored as the object *effectiveHash; the caller records it with
    // the resolution "merged". False: the layered change stops. On a conflict (a path that
    // cannot be merged, clashing edits, a definition changed twice, a limit) the key goes into
    // conflictPaths and *error names the other owners; a stored object that cannot be read or
    // an existing merged object with other content fail without a message or a conflict.
    bool mergeLayerVersions(const QString &layerPath, const QString &key, const QString &baseHash,
                            const QStringList &versionHashes, const QStringList &owners, const QString &slug,
                            QString *effectiveHash, QString *error);

    // --- Layered change (layers.cpp) ---
    // The one transaction that installs, updates (Install, Update: entry and staged records of
    // the new version) or removes (Remove: empty entry and records) a mod when one of its
    // paths is layered or shared with another installed mod. Every path the mod has now or will
    // have gets a layer: base version, owners in order, effective version and how it was
    // obtained ("single", "identical", "merged", "patch"). A compatibility patch entry with the
    // records of its staged files may supply the effective versions of shared paths.
    // True: game files, maps and state.json hold the change, installedChanged was emitted.
    // False: one message; game files, state.json and the object store are as before, unless
    // the undo itself failed: then the state is invalid and journal.json stays for the next
    // start. A merge conflict leaves its path's key in conflictPaths.
    bool applyLayeredChange(const QString &slug, const QJsonObject &entry, QList<FileRecord> files,
                            ModOperation operation, QString *error = nullptr,
                            const QJsonObject &patch = QJsonObject(),
                            const QList<FileRecord> &patchFiles = QList<FileRecord>());
    // Working data of one applyLayeredChange call.
    struct LayeredChange;
    bool layerTouchedPath(LayeredChange &change, const QString &key, const QString &touchedPath,
                          QString *error);
    bool resolveWithPatch(LayeredChange &change, const QString &key, const QString &layerPath,
                          const QJsonObject &resolve, bool fromNewPatch, QString *effectiveHash,
                          QString *error);
    // Verifies that the object of a digest holds it; each object is hashed once per change.
    bool layeredObjectHolds(LayeredChange &change, const QString &digest) const;
    bool storeLayeredObject(LayeredChange &change, const QString &source, const QString &digest,
                            QString *error) const;
    // Drops every stored compatibility patch whose required mods or archive versions are no
    // longer installed.
    void dropStalePatches();

    // --- Compatibility patches (compatibility.cpp) ---
    // The context of one compatibility-patch road, shared by the handlers of its requests.
    struct CompatibilityOperation;
    using CompatibilityOperationPtr = std::shared_ptr<CompatibilityOperation>;
    // Takes over an install or update whose layered change left a path that no merge resolves
    // (the state still valid, the mod's archive and staged files kept): asks the mod service
    // for a patch made for exactly these mods in exactly these versions and applies it
    // together with the mod. Ends the operation itself with its one operationFinished; nothing
    // changes before the final layered change, and a failure leaves everything as it was.
    void tryCompatibilityPatch(const QString &slug, const QJsonObject &entry, const QList<FileRecord> &files,
                               ModOperation operation, const QString &archivePath, QString error);
    void onCompatibilityReply(const ServiceReply &reply, const CompatibilityOperationPtr &operation);
    void onPatchManifestReply(const ServiceReply &reply, const CompatibilityOperationPtr &operation);
    void onPatchArchiveReply(const ServiceReply &reply, const CompatibilityOperationPtr &operation);
    // The only way the road ends: the download files and staging folders of the mod and of the
    // patch go whatever the outcome, and a journal left by a failed change invalidates the state.
    void finishCompatibilityPatch(const CompatibilityOperation &operation, bool success,
                                  const QString &message);

    // --- Object pruning (pruning.cpp) ---
    // Deletes the objects that no layer (base, effective, every owner's version) and no stored
    // patch output refers to. Deletes nothing at all when the references cannot be trusted.
    void pruneObjects() const;

    // --- Mod removal (removal.cpp) ---
    // Everything a removal relies on, checked before anything changes: the engine free for an
    // operation, the mod installed with a file list, every file of it as it was left, and every
    // saved copy that its removal restores from intact.
    bool validateRemoval(const QString &slug, QString *error = nullptr) const;
    // The part of validateRemoval that reads no file: the engine free and the mod installed.
    bool removalAllowed(const QString &slug, QString *error) const;
    // The removal itself, for a mod whose files validateRemoval has found as they were left.
    bool removeValidated(const QString &slug, QString *error);
    // What the checks of one mod's layered files read more than once.
    class LayerCheck;

    // Members in the order the engine's data model gives them. Those behind an accessor of
    // the same name carry an m_ prefix.
    QUrl m_catalogUrl;
    QString gameDir;
    QString storageRoot;
    QNetworkAccessManager networkManager;
    QJsonObject m_catalog;
    QJsonObject cachedCatalog;
    InstalledMods installed;
    QJsonObject layers;
    QJsonObject patches;
    QSet<QString> conflictPaths;
    QJsonObject updatesMods;
    QJsonArray m_news;
    QSet<QString> commentIds;
    QSet<QString> unreadComments;
    bool commentsReady = false;
    int lastCommentId = 0;
    QSet<QString> newSlugs;
    QSet<QString> updatedSlugs;
    QString m_localGameVersion;
    QString language = QStringLiteral("ru");
    QByteArray catalogEtag;
    QByteArray updatesEtag;
    // The running requests (none while null); each handler clears its pointer first.
    QPointer<ServiceRequest> catalogReply;
    QPointer<ServiceRequest> updatesReply;
    QPointer<ServiceRequest> statsReply;
    QPointer<ServiceRequest> operationReply;
    bool catalogAvailable = false;
    bool hasCachedCatalog = false;
    bool updatesLoaded = false;
    bool stateValid = true;
    bool busy = false;
    bool suspended = false;
    bool shuttingDown = false;
    QString m_stateError;
    // The one engine that may change the game folder and the store holds this lock for its
    // whole life; another waits with the state invalid until the lock comes free.
    std::unique_ptr<LockFile> storeLock;
    // The folders whose entries this engine's operations changed since the last journal went.
    std::unique_ptr<FileOps::ChangedFolders> changedFolders;
    // The copies of the running change that are not durable yet (see Sync).
    std::unique_ptr<FileOps::SyncBatch> syncBatch;
    // The game folders found clear while FolderChecks is in force; null outside it.
    mutable std::unique_ptr<QSet<QString>> clearFolders;
    bool storeLockPending = false;
    QTimer *storeLockTimer = nullptr;
    // How long the requests to the mod service wait; what a local archive may unpack to.
    ServiceRequest::Timings m_requestTimings;
    LocalLimits localLimits;
    // While another engine holds the store: the size and time of the state file last read for
    // showing what it has installed.
    qint64 shownStateSize = -1;
    qint64 shownStateModified = -1;
};
