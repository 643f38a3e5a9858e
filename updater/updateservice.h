#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

// The rules of talking to the update service, apart from any object or window: where each
// request goes, which servers are asked in which order, which answers count as answers.
namespace UpdateService {

// Request ids, as the updater and its drivers number them.
enum Request {
    GameNumber = 1,
    LauncherNumber = 2,
    GameChangeLog = 3,
    LauncherChangeLog = 4,
    FixArchive = 5,
    LauncherArchive = 6,
};
constexpr int kFirstRequest = GameNumber;
constexpr int kLastRequest = LauncherArchive;

// The absolute path of a request; the archive paths end in "/" and take the change-log key
// after it. Empty for an unknown id.
QString requestPath(int id);

// The update server (plain HTTP on its own port) and the project web site (HTTPS).
QUrl updateServerBase();
QUrl webSiteBase();
// Both bases in the order a ServerPriority value asks for: 0 puts the update server first,
// any other value the web site.
QList<QUrl> serverBases(int serverPriority);

// The request's URL on a server: the base's scheme, user, host and port with the path; the
// base's own path, query and fragment play no part.
QUrl requestUrl(const QUrl &base, const QString &path);

// The local test server that the text names, or an empty URL. Only plain HTTP on a loopback
// name counts, so that no setting can send the updater to another host without TLS.
QUrl testServerOverride(const QString &text);

// Whether a server may deliver archives (game patches, launcher updates): code the launcher
// runs, whose checksum comes in the same reply. Only over HTTPS, where the certificate vouches
// for the server, or from a test server on a loopback name; never from the plain-HTTP update
// server, which may still tell the numbers and the change logs.
bool isArchiveSource(const QUrl &server);

// The front end of the service answers with an error page and status 200 when the service
// behind it is down; such a body, or none, is no answer.
bool isRejectedBody(const QByteArray &body);

// A change-log document answer: only one that parses as a JSON object counts.
bool isChangeLogDocument(const QByteArray &body);

// A change-log number answer: the whole body as a base-10 number, white space around it
// allowed; anything else (empty, other text, outside the 32-bit signed range) reads as 0.
int changeLogNumber(const QByteArray &body);

// A response header by name, whatever the letter case of the name as received; empty when
// absent.
QByteArray headerValue(const QMap<QByteArray, QByteArray> &headers, const QByteArray &name);

// The mod store in the game folder, and the updater's own folder inside it for downloaded game
// patches and their trial extractions, both relative to the game folder. The engine never uses
// or removes the downloads folder; patches may write nothing into the store.
QString modStoreFolder();
QString downloadsFolder();

// A change-log key that is a version of the log: 1 to 9 ASCII digits. The one rule for every
// reader of a log (the rendering and its update flags, the choice of game patches and of
// launcher updates, the highest key of a cached log), so that an update offered is an update
// found. The key goes into the download URL, so anything else ("../x", "1?y") could reach
// another path of the service; and " 13" or a tenth digit would read as a number to one
// reader and as none to another.
bool isVersionKey(const QString &key);

// Whether a downloaded archive is the one the service vouched for: its MD5 against the
// X-File-Checksum header (found whatever the letter case of its name), compared trimmed and in
// lower case. An absent or empty header does not match: the checksum is the only integrity
// check of an archive that may have come over plain HTTP.
bool archiveChecksumMatches(const QMap<QByteArray, QByteArray> &headers, const QString &archivePath);

} // namespace UpdateService
