#pragma once

// Releases of mods as the mod service publishes them: the catalog entry, the manifest and the
// archive, and the server routes that serve them. Shared by the engine's and the mod
// windows' tests.

#include "core/digest.h"
#include "tests/support/httptestserver.h"
#include "tests/support/zipfixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace ModReleases {

inline const QString kSlug = QStringLiteral("ship-pack");

inline QString sha(const QByteArray &bytes)
{
    return QString::fromLatin1(Digest::hexOf(Digest::Sha256, bytes));
}

inline QByteArray encoded(const QString &name)
{
    return QUrl::toPercentEncoding(name);
}

using Files = QList<QPair<QString, QByteArray>>;

// A text file of one word per line, for the line merge of files several mods change:
// "a b c" -> "a\nb\nc\n".
inline QByteArray lines(const char *words)
{
    QByteArray result;
    for (const QByteArray &word : QByteArray(words).split(' '))
        result += word + '\n';
    return result;
}

// One release of a mod as the mod service publishes it: catalog entry, manifest, archive.
struct Release
{
    QJsonObject entry;
    QJsonObject manifest;
    QByteArray archive;

    QByteArray manifestBody() const { return QJsonDocument(manifest).toJson(); }
    QString manifestName() const { return entry.value("manifest").toString(); }
    QString archiveName() const { return entry.value("filename").toString(); }
};

inline Release release(const QString &version, const Files &files,
                       const QString &archiveName = kSlug + ".zip", const QString &slug = kSlug)
{
    Release r;
    ZipFixture zip;
    QJsonArray records;
    for (const auto &file : files) {
        zip.addFile(file.first.toUtf8(), file.second);
        records.append(
            QJsonObject {{"path", file.first}, {"hash", sha(file.second)}, {"size", file.second.size()}});
    }
    r.archive = zip.toBytes();
    r.manifest = QJsonObject {{"mod_slug", slug}, {"requires_new_game", false}, {"files", records}};
    r.entry = QJsonObject {{"name", "Ship pack"},        {"version", version},     {"game_version", "1.5"},
                           {"requires_new_game", false}, {"hash", sha(r.archive)}, {"size", r.archive.size()},
                           {"manifest", slug + ".json"}, {"filename", archiveName}};
    return r;
}

// The routes of the release's manifest and archive.
inline void serveRelease(HttpTestServer &server, const Release &r)
{
    server.route("/mods/manifest/" + encoded(r.manifestName()), HttpTestReply::ok(r.manifestBody()));
    server.route("/mods/download/" + encoded(r.archiveName()),
                 HttpTestReply::ok(r.archive, "application/zip"));
}

} // namespace ModReleases
