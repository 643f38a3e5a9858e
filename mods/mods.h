#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

class QNetworkReply;

// The mod manager engine: one object for the whole program that knows the catalog of the
// mod service, the updates feed and news, and the installed mods with their shared files
// and compatibility patches; it talks to the mod service and changes the game folder.
//
// Queries answer at once from memory. Network work is asynchronous and reports through the
// signals. File changes run synchronously, each one a journaled transaction under the
// storage root ".zel-mods" in the game folder.
//
// The definitions are split by concern: mods.cpp (object and queries), storage.cpp
// (layout, path rules, file primitives, object store), and one file for each further
// concern, named in the sections below. Declarations stay in their concern's section.
class Mods : public QObject
{
    Q_OBJECT

public:
    Mods(const QUrl &catalogUrl, const QString &gameDir, QObject *parent = nullptr);
    ~Mods() override;

    // --- State read by the windows ---
    const QUrl &catalogUrl() const { return m_catalogUrl; }
    const QJsonObject &catalog() const { return m_catalog; }
    const QJsonArray &news() const { return m_news; }
    const QSet<QString> &unreadCommentIds() const { return unreadComments; }
    const QSet<QString> &newMods() const { return newSlugs; }
    const QSet<QString> &updatedMods() const { return updatedSlugs; }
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

    // --- Storage layout, path rules and file primitives ---
    QString modStorageName(const QString &slug) const;
    QString statePath(const QString &name) const;
    QString gamePath(const QString &path) const;
    QString backupPath(const QString &slug, const QString &path) const;
    QString updateSnapshotPath(const QString &slug, const QString &path) const;
    QString objectPath(const QString &digest) const;
    static bool safeRelativePath(const QString &path);
    bool safeGameTarget(const QString &path, QString *error = nullptr) const;
    QString gamePathWithExistingCase(const QString &path, QString *error = nullptr) const;
    static QByteArray sha256File(const QString &path);
    static bool copyAtomically(const QString &source, const QString &target, QString *error = nullptr);
    bool storeObject(const QString &source, const QString &digest, QString *error = nullptr) const;

    // --- Mod service client and catalog cache (catalogclient.cpp) ---
    // The mod service's own catalog, used when neither the environment nor launcher.ini
    // names another.
    static QUrl defaultCatalogUrl();
    // A service path ("/mods/api/stats", a detail path with its query) on the catalog's host.
    QUrl endpoint(const QString &path) const;
    // Every reply that arrives ends in one catalogStatus; with a catalog, statistics follow.
    void refreshCatalog();
    void requestDetail(const QString &slug, const QString &language);
    // Tests only: shorter idle time-outs for API answers and for archives, so no test waits
    // for the shipped 15 s and 30 s; 0 restores a shipped value.
    static void setIdleTimeoutsForTests(int apiMilliseconds, int archiveMilliseconds);

    // --- Game-version status (gameversion.cpp) ---
    void setLocalGameVersion(const QString &version);
    // "current", "outdated", "future" or "unknown" against localGameVersion().
    QString localGameStatus(const QString &slug) const;
    QString installedGameStatus(const QString &slug) const;
    // The catalog offers another release of an installed catalog mod.
    bool installedUpdateAvailable(const QString &slug) const;

    // --- Updates feed, news and unread state (updates.cpp) ---
    void refreshUpdates();
    // Acknowledges everything unread; false (and nothing cleared) when it cannot be saved.
    bool markUpdatesSeen();
    bool newsEntryUnread(const QJsonObject &entry) const;

    // --- Installed-state file (state.cpp) ---

    // --- Journal and recovery (journal.cpp) ---

    // --- Install and update road (installroad.cpp) ---

    // --- Manifest validation and archive staging (staging.cpp) ---

    // --- Local ZIP mods (localarchive.cpp) ---

    // --- Plain install and update (apply.cpp) ---

    // --- Repair removal of all mods (repair.cpp) ---

    // --- Three-way line merge step (mergestep.cpp) ---

    // --- Layered change (layers.cpp) ---

    // --- Compatibility patches (compatibility.cpp) ---

    // --- Object pruning and merge notices (pruning.cpp) ---

    // --- Mod removal (removal.cpp) ---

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
    // Tests reach the in-memory tables through this peer, where a file fixture would hide
    // what is being checked.
    friend class ModsTestPeer;

    // Clears stateValid for the rest of the run and keeps the message for stateError().
    void markStateInvalid(const QString &message);

    // --- Mod service client and catalog cache: private ---
    // Idle limits of every request: API answers and manifests, and archives.
    static int apiIdleTimeout();
    static int archiveIdleTimeout();
    // Aborts the reply after that long without received data; every progress restarts it.
    static void setTimeout(QNetworkReply *reply, int milliseconds);
    // Aborts the reply as soon as its body passes the cap, so a faulty server cannot fill
    // memory.
    static void capBody(QNetworkReply *reply, qint64 cap);
    // The body of a finished reply as one JSON object; false when it passed the cap or is
    // anything else. body receives the bytes as they came.
    static bool readObjectBody(QNetworkReply *reply, qint64 cap, QJsonObject *object, QByteArray *body = nullptr);
    // A file under the storage root as one JSON object, read no further than one byte past
    // the cap; false when it cannot be opened, is larger or is anything else.
    bool readObjectFile(const QString &name, qint64 cap, QJsonObject *object) const;
    // The catalog URL as catalog.source and updates.json store it.
    QByteArray encodedCatalogUrl() const;
    void loadCatalogCache();
    void onCatalogReply(QNetworkReply *reply);
    void refreshStats();
    void onStatsReply(QNetworkReply *reply);
    bool mergeStats(const QJsonObject &answer);
    void onDetailReply(QNetworkReply *reply, const QString &slug, const QByteArray &etagAtRequest);

    // --- Game-version status: private ---

    // --- Updates feed, news and unread state: private ---
    void loadUpdatesState();
    void onUpdatesReply(QNetworkReply *reply);
    void acceptUpdates(const QJsonObject &answer, const QByteArray &etag);
    void updateUnreadSets(const QJsonObject &answerMods);
    void walkNews(const QJsonObject &answerMods, const QJsonObject &previous, bool feedWasEmpty);
    void processComments(const QJsonArray &comments, const QJsonObject &answerMods);
    void addNews(const QString &slug, const QJsonObject &entry, const QJsonObject &previous, bool isNew);
    void trimNews();
    bool saveUpdatesState() const;

    // --- Installed-state file: private ---

    // --- Journal and recovery: private ---

    // --- Install and update road: private ---

    // --- Manifest validation and archive staging: private ---

    // --- Local ZIP mods: private ---

    // --- Plain install and update: private ---

    // --- Repair removal of all mods: private ---

    // --- Three-way line merge step (mergestep.cpp): private ---

    // --- Layered change: private ---

    // --- Compatibility patches: private ---

    // --- Object pruning and merge notices: private ---

    // --- Mod removal: private ---

    // Members in the order the engine's data model gives them. Those behind an accessor of
    // the same name carry an m_ prefix.
    QUrl m_catalogUrl;
    QString gameDir;
    QString storageRoot;
    QNetworkAccessManager networkManager;
    QJsonObject m_catalog;
    QJsonObject cachedCatalog;
    QJsonObject installed;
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
    QPointer<QNetworkReply> catalogReply;
    QPointer<QNetworkReply> updatesReply;
    QPointer<QNetworkReply> statsReply;
    QPointer<QNetworkReply> operationReply;
    bool catalogAvailable = false;
    bool hasCachedCatalog = false;
    bool updatesLoaded = false;
    bool stateValid = true;
    bool busy = false;
    bool suspended = false;
    bool shuttingDown = false;
    QString m_stateError;

    // Further members of the concerns above, each group under its concern's name.

    // --- Mod service client and catalog cache: members ---

    // --- Game-version status: members ---

    // --- Updates feed, news and unread state: members ---

    // --- Installed-state file: members ---

    // --- Journal and recovery: members ---

    // --- Install and update road: members ---

    // --- Manifest validation and archive staging: members ---

    // --- Local ZIP mods: members ---

    // --- Plain install and update: members ---

    // --- Repair removal of all mods: members ---

    // --- Three-way line merge step (mergestep.cpp): members ---

    // --- Layered change: members ---

    // --- Compatibility patches: members ---

    // --- Object pruning and merge notices: members ---

    // --- Mod removal: members ---
};
