#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// One answer body of the demo services with its media type.
struct DemoResource
{
    QByteArray body;
    QByteArray contentType;
};

// One entry of a change log of the update service, with the patch archive of a game entry.
struct DemoRelease
{
    int key = 0;
    QString version; // "1.0.0.6"
    QString date; // as shown, "05.10.2026"
    QString text; // Russian
    QString textEn;
    bool newGame = false;
    bool breakDown = false;
    QString archiveName; // game entries only
    QByteArray archive;
};

// Everything the demo mod service answers, made once at start in memory: eight sample mods
// made against the sample game (SampleGame), with Russian and English texts, ratings,
// pictures, comments and file lists, and the manifests and archives that the engine's
// install road accepts (catalog hashes, manifests and archives agree byte for byte).
// Nothing is read from disk, so no request can reach a file outside this content.
class DemoContent
{
public:
    // Answers found by a file name or slug after a fixed path.
    enum Family { Manifest, Archive, Image, FileList, WebPage };

    // Makes the content; false, with a reason, when a picture cannot be encoded (the JPEG and
    // WebP writers are Qt image plugins).
    bool build(QString *error = nullptr);
    bool isBuilt() const { return !m_catalogBody.isEmpty(); }

    // slug -> catalog entry, as the catalog answer holds it.
    const QJsonObject &catalog() const { return m_catalog; }
    QByteArray catalogBody() const { return m_catalogBody; }
    // The counters as the statistics answer holds them: the service counts downloads ahead
    // of the catalog it publishes, so the answer changes the catalog's download counters.
    const QJsonObject &statistics() const { return m_statistics; }
    QByteArray statisticsBody() const;
    // The updates feed. The newest reply is left out of the first edition, so that a second
    // request of the same launcher run finds an unread comment.
    QByteArray updatesBody(bool withNewestReply) const;
    // The detail document of a mod in "ru" or "en"; false for an unknown slug or language.
    bool detailBody(const QString &slug, const QString &language, QByteArray *body) const;
    // One page of a mod's comment threads, newest thread first; a page past the last is
    // empty. False for an unknown slug or a page below 1.
    bool commentPageBody(const QString &slug, int page, QByteArray *body) const;
    const DemoResource *find(Family family, const QString &name) const;

    // The update service's change logs, oldest entry first. Every entry has an English text,
    // so the launcher never asks a translation service; the newest launcher entry is the
    // launcher's own version, so no self-update is offered; the newest game patch is newer
    // than the sample game and changes the script that one demo mod changes too.
    const QList<DemoRelease> &gameReleases() const { return m_gameReleases; }
    const QList<DemoRelease> &launcherReleases() const { return m_launcherReleases; }
    static inline const QString kLauncherVersion = QStringLiteral("1.5.5.1");
    static inline const QString kLauncherDate = QStringLiteral("11.10.2026");

    // Threads per comment page.
    static constexpr int kThreadsPerPage = 3;

private:
    struct Comment
    {
        int id = 0;
        int parentId = 0;
        QString slug;
        QString username;
        QString createdAt;
        QString updatedAt;
        QString body;
    };

    bool addMods(QString *error);
    void addReleases();
    void addComments();
    QJsonObject commentTree(const Comment &comment) const;
    QJsonArray threads(const QString &slug) const;
    int commentCount(const QString &slug) const;

    QJsonObject m_catalog;
    QByteArray m_catalogBody;
    QJsonObject m_statistics;
    QJsonObject m_patches;
    QHash<QString, QJsonObject> m_details; // slug + "\n" + language
    QList<Comment> m_comments; // oldest first
    int m_newestReplyId = 0;
    QHash<int, QHash<QString, DemoResource>> m_resources; // family -> name -> answer
    QList<DemoRelease> m_gameReleases;
    QList<DemoRelease> m_launcherReleases;
};
