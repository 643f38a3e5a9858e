#pragma once

// The install road's world for tests: releases of mods (tests/support/modreleases.h), a test
// server that serves them, a game folder and an engine started from the catalog cache, with
// everything the engine emits recorded in order.

#include "mods/mods.h"
#include "tests/support/eventwait.h"
#include "tests/support/faultinjector.h"
#include "tests/support/gamefolder.h"
#include "tests/support/httptestserver.h"
#include "tests/support/modreleases.h"
#include "tests/support/modstestpeer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>

#include <memory>

namespace RoadFixture {

using namespace ModReleases;

inline QString storageName(const QString &slug)
{
    return sha(slug.toUtf8());
}

// "a b c" -> "a\nb\nc\n".
inline QByteArray text(const char *words)
{
    QByteArray result;
    for (const QByteArray &word : QByteArray(words).split(' '))
        result += word + '\n';
    return result;
}

// The message against a pattern in which "*" stands for any text (an error text of the
// network layer).
inline bool matchesPattern(const QString &message, const QString &pattern)
{
    QString expression = QRegularExpression::escape(pattern);
    expression.replace(QStringLiteral("\\*"), QStringLiteral(".*"));
    return QRegularExpression(QStringLiteral("\\A") + expression + QStringLiteral("\\z"))
        .match(message)
        .hasMatch();
}

// A test's mod service, game folder and engine, with everything the engine emits recorded in
// order.
class Road : public QObject
{
public:
    Road()
    {
        server.listen();
        game.writeFile("Program/a.txt", "game a");
    }

    QUrl catalogUrl() const { return server.url("/mods/api/catalog"); }

    // Serves the release's manifest and archive and puts its entry into the catalog.
    void publish(const Release &r, const QString &slug = kSlug)
    {
        catalog.insert(slug, r.entry);
        serveRelease(server, r);
    }
    QByteArray manifestPath(const Release &r) const { return "/mods/manifest/" + encoded(r.manifestName()); }
    QByteArray archivePath(const Release &r) const { return "/mods/download/" + encoded(r.archiveName()); }

    void writeState(const QJsonObject &mods) const
    {
        game.writeFile(".zel-mods/state.json",
                       QJsonDocument(QJsonObject {{"format", 1}, {"mods", mods}}).toJson());
    }

    // The engine, started from the catalog cache as at a launcher start.
    void start(bool withCatalog = true)
    {
        if (withCatalog) {
            game.writeFile(".zel-mods/catalog.json", QJsonDocument(catalog).toJson());
            game.writeFile(".zel-mods/catalog.source", catalogUrl().toEncoded());
        }
        mods = std::make_unique<Mods>(catalogUrl(), game.path());
        mods->setRequestTimings(requestTimings);
        mods->setLocalGameVersion("1.5");
        connect(mods.get(), &Mods::operationStatus, this,
                [this](const QString &message) { events.append("status:" + message); });
        connect(mods.get(), &Mods::downloadProgress, this, [this](qint64 received, qint64 total) {
            progress.append({received, total});
            if (events.isEmpty() || events.last() != QLatin1String("progress"))
                events.append("progress");
        });
        connect(mods.get(), &Mods::operationFinished, this,
                [this](const QString &slug, bool success, const QString &message) {
                    events.append("finished");
                    finished.append({slug, success, message});
                });
    }

    // Waits for the end of the count-th operation and for every request to be released.
    bool finish(int count = 1)
    {
        return waitUntil([&] { return finished.size() >= count && ModsTestPeer::liveReplies(*mods) == 0; },
                         20000);
    }
    // The catalog the server answers from now on, and the engine's refresh of it.
    bool refreshCatalog(const QJsonObject &newCatalog)
    {
        server.route("/mods/api/catalog", HttpTestReply::ok(QJsonDocument(newCatalog).toJson()));
        server.route("/mods/api/stats", HttpTestReply::withStatus(404));
        QSignalSpy changed(mods.get(), &Mods::catalogChanged);
        mods->refreshCatalog();
        return waitUntil([&] { return changed.count() == 1; });
    }
    QJsonObject storedState() const
    {
        return QJsonDocument::fromJson(game.readFile(".zel-mods/state.json")).object();
    }
    // Files and folders of the storage root that one operation makes and must take away.
    QStringList leftovers(const QString &slug = kSlug) const
    {
        QStringList found;
        for (const QString &name :
             {".zel-mods/download-" + storageName(slug) + ".zip", ".zel-mods/staging/" + storageName(slug)}) {
            if (game.exists(name))
                found.append(name);
        }
        return found;
    }

    struct Finished
    {
        QString slug;
        bool success;
        QString message;
    };

    HttpTestServer server;
    TestGameFolder game;
    QJsonObject catalog;
    // What the engine start() makes sends its requests with.
    ServiceRequest::Timings requestTimings;
    std::unique_ptr<Mods> mods;
    QStringList events;
    QList<QPair<qint64, qint64>> progress;
    QList<Finished> finished;
};

// Files the engine puts into the game folder itself (copied, or moved from staging), not into
// its store: the write phase of an apply.
inline FaultInjector::Filter gameFileWrites(const TestGameFolder &game)
{
    const QString gameRoot = game.path() + '/';
    const QString storage = game.filePath(".zel-mods") + '/';
    return [gameRoot, storage](FileOps::Op op, const QString &path) {
        return (op == FileOps::Op::Copy || op == FileOps::Op::Rename) && path.startsWith(gameRoot)
            && !path.startsWith(storage);
    };
}

} // namespace RoadFixture
