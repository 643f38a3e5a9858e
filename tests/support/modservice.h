#pragma once

#include "tests/support/httptestserver.h"
#include "tests/support/modreleases.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QUrl>

// The mod service's read paths as the engine and the mod windows ask them, answered from
// what the test puts here at the time of each request: the catalog (with its ETag), the
// updates feed, the statistics and the detail documents. Every other path goes to the
// server's own routes, so a test adds images, comments or file lists there.
class TestModService
{
public:
    TestModService();

    QUrl catalogUrl() const { return server.url(QStringLiteral("/mods/api/catalog")); }

    // Puts the release's entry into the catalog and serves its manifest and archive.
    void publish(const ModReleases::Release &release, const QString &slug = ModReleases::kSlug)
    {
        catalog.insert(slug, release.entry);
        ModReleases::serveRelease(server, release);
    }

    HttpTestServer server;
    QJsonObject catalog; // slug -> catalog entry
    QByteArray catalogEtag; // sent with the catalog; a request naming it gets 304
    int catalogStatus = 200; // another status answers the catalog with it and no body
    QByteArray catalogBody; // when set, the catalog's body instead of the catalog's JSON
    bool holdCatalogBody = false; // the catalog's body waits for server.releaseHeld()
    QJsonObject updates {{"mods", QJsonObject()}}; // the whole updates answer
    QJsonObject stats; // slug -> counters
    // slug -> detail document; each answer carries the language the request asked for as
    // "description_lang".
    QHash<QString, QJsonObject> details;
};
