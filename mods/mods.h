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
// concern of the engine.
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
};
