/*
 * Plays an update server on top of an HTTP test server: change logs, their highest key numbers and
 * zip archives sit in memory and are served by route. answer() matches the request path to a
 * route, normalReply() builds the intact reply from the stored data, and applyFaults() then lets
 * the registered faults rewrite that reply. The state is read anew for each request, so a test can
 * change data and faults between two requests. Log entries are put together by chained setters and
 * become JSON in document().
 */
#include "tests/support/fakeupdateservice.h"

#include "tests/support/zipfixture.h"

#include <QCryptographicHash>
#include <QJsonDocument>

#include <limits>

namespace {
const QByteArray kChecksumHeader = QByteArrayLiteral("X-File-Checksum");
const QByteArray kFileNameHeader = QByteArrayLiteral("X-File-Name");

HttpTestReply notFound()
{
    return HttpTestReply::withStatus(404,
                                     QByteArrayLiteral("<html><body><h1>404 Not Found</h1></body></html>"));
}

// Gives the first match, ignoring letter case as HTTP does. A missing header and an empty one both
// come back empty.
QByteArray headerOf(const HttpTestReply &reply, const QByteArray &name)
{
    for (const auto &header : reply.headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return QByteArray();
}

// Replaces every header of that name (any letter case) by one with the value; an empty value
// only removes.
void replaceHeader(HttpTestReply &reply, const QByteArray &name, const QByteArray &value)
{
    // Going backwards keeps the indexes still to be visited valid after a removal.
    for (int i = reply.headers.size() - 1; i >= 0; --i) {
        if (reply.headers.at(i).first.compare(name, Qt::CaseInsensitive) == 0)
            reply.headers.removeAt(i);
    }
    if (!value.isEmpty())
        reply.headers.append({name, value});
}

// The highest key that reads as a number, as the updater reads keys.
QByteArray highestKey(const QByteArray &document)
{
    // Keys that are no number convert to 0 and cannot raise the maximum: "7", "12" and "beta" give
    // 12. A document that does not parse, or is no object, gives 0.
    const QJsonObject log = QJsonDocument::fromJson(document).object();
    int highest = 0;
    for (const QString &key : log.keys())
        highest = qMax(highest, key.toInt());
    return QByteArray::number(highest);
}
} // namespace

FakeChangeLogEntry::FakeChangeLogEntry(int key)
    : m_key(QString::number(key))
{
}

FakeChangeLogEntry::FakeChangeLogEntry(const QString &key)
    : m_key(key)
{
}

FakeChangeLogEntry &FakeChangeLogEntry::version(int major, int minor, int path, int fix,
                                                const QString &versionStr)
{
    QJsonObject version {{QStringLiteral("major"), major},
                         {QStringLiteral("minor"), minor},
                         {QStringLiteral("path"), path},
                         {QStringLiteral("fix"), fix}};
    version.insert(QStringLiteral("version_str"),
                   versionStr.isNull()
                       ? QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(path).arg(fix)
                       : versionStr);
    return member(QStringLiteral("version"), version);
}

FakeChangeLogEntry &FakeChangeLogEntry::date(const QString &value)
{
    return member(QStringLiteral("date"), value);
}

FakeChangeLogEntry &FakeChangeLogEntry::text(const QString &value)
{
    return member(QStringLiteral("text"), value);
}

FakeChangeLogEntry &FakeChangeLogEntry::textEn(const QString &value)
{
    return member(QStringLiteral("text_en"), value);
}

FakeChangeLogEntry &FakeChangeLogEntry::textCn(const QString &value)
{
    return member(QStringLiteral("text_cn"), value);
}

FakeChangeLogEntry &FakeChangeLogEntry::newGame(bool value)
{
    return member(QStringLiteral("new_game"), value);
}

FakeChangeLogEntry &FakeChangeLogEntry::breakDown(bool value)
{
    return member(QStringLiteral("break_down"), value);
}

FakeChangeLogEntry &FakeChangeLogEntry::archiveName(const QString &value)
{
    return member(QStringLiteral("archive_name"), value);
}

// The setters above end here. An undefined value takes the member out, which lets a test build an
// entry that lacks a field; a name used twice keeps the last value.
FakeChangeLogEntry &FakeChangeLogEntry::member(const QString &name, const QJsonValue &value)
{
    if (value.isUndefined())
        m_object.remove(name);
    else
        m_object.insert(name, value);
    return *this;
}

FakeUpdateService::FakeUpdateService(QObject *parent)
    : QObject(parent)
{
    m_server.setHandler(
        [this](const HttpTestRequest &request, HttpTestReply *reply) { return answer(request, reply); });
}

bool FakeUpdateService::listen(quint16 port)
{
    return m_server.listen(port);
}

QUrl FakeUpdateService::baseUrl() const
{
    return m_server.url();
}

// The key matters for the archive routes only and is added without percent-encoding. With an empty
// key they give the bare prefix, which answer() and requestCount() use to match whole routes.
QByteArray FakeUpdateService::path(Route route, const QString &key)
{
    switch (route) {
    case GameNumber:
        return QByteArrayLiteral("/zel/gamecljsonnum");
    case LauncherNumber:
        return QByteArrayLiteral("/zel/launchcljsonnum");
    case GameChangeLog:
        return QByteArrayLiteral("/zel/fixcljson");
    case LauncherChangeLog:
        return QByteArrayLiteral("/zel/launchcljson");
    case FixArchive:
        return QByteArrayLiteral("/zel/download_fix/") + key.toUtf8();
    case LauncherArchive:
        return QByteArrayLiteral("/zel/download_launcher/") + key.toUtf8();
    }
    return QByteArray();
}

void FakeUpdateService::setChangeLog(Log log, const QList<FakeChangeLogEntry> &entries)
{
    setChangeLogBody(log, document(entries));
}

// The bytes are kept without parsing, so a test can serve a log that is not valid JSON.
void FakeUpdateService::setChangeLogBody(Log log, const QByteArray &body)
{
    m_changeLogs.insert(log, body);
}

void FakeUpdateService::setNumberBody(Log log, const QByteArray &body)
{
    m_numbers.insert(log, body);
}

QByteArray FakeUpdateService::changeLogBody(Log log) const
{
    return m_changeLogs.value(log);
}

// A number set by setNumberBody() wins, even an empty one, because contains() decides. Otherwise
// the number is worked out from the current log at each call and follows later changes to it.
QByteArray FakeUpdateService::numberBody(Log log) const
{
    if (m_numbers.contains(log))
        return m_numbers.value(log);
    return highestKey(m_changeLogs.value(log));
}

// Entries with equal keys overwrite each other and the last one stays. QJsonObject sorts its keys
// as text, so the order of the list is lost: "10" is written before "9".
QByteArray FakeUpdateService::document(const QList<FakeChangeLogEntry> &entries)
{
    QJsonObject log;
    for (const FakeChangeLogEntry &entry : entries)
        log.insert(entry.key(), entry.object());
    return QJsonDocument(log).toJson(QJsonDocument::Indented);
}

void FakeUpdateService::setArchive(Log log, const QString &key, const ZipFixture &archive,
                                   const QByteArray &fileName)
{
    setArchiveBytes(log, key, archive.toBytes(), fileName);
}

void FakeUpdateService::setArchiveBytes(Log log, const QString &key, const QByteArray &bytes,
                                        const QByteArray &fileName)
{
    // With no name given, key "12" becomes fix_12.zip in the game log and launcher_12.zip in the
    // other.
    const QByteArray name = !fileName.isEmpty()
        ? fileName
        : (log == GameLog ? QByteArrayLiteral("fix_") : QByteArrayLiteral("launcher_")) + key.toUtf8()
            + QByteArrayLiteral(".zip");
    m_archives[log].insert(key, Archive {bytes, name});
}

void FakeUpdateService::removeArchive(Log log, const QString &key)
{
    m_archives[log].remove(key);
}

QByteArray FakeUpdateService::archiveBytes(Log log, const QString &key) const
{
    return m_archives.value(log).value(key).bytes;
}

QByteArray FakeUpdateService::md5Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

// Applies to the whole route, whatever the archive key. Faults add up in the order they are set; a
// negative count never runs out.
void FakeUpdateService::setFault(Route route, const Fault &fault, int times)
{
    m_faults[faultKey(route, QString())].append({fault, times});
}

// Meant for one archive: answer() looks up faults by key on the archive routes only.
void FakeUpdateService::setFault(Route route, const QString &key, const Fault &fault, int times)
{
    m_faults[faultKey(route, key)].append({fault, times});
}

void FakeUpdateService::clearFaults()
{
    m_faults.clear();
}

QList<QByteArray> FakeUpdateService::requestedTargets() const
{
    QList<QByteArray> targets;
    for (const HttpTestRequest &request : m_server.requests())
        targets.append(request.target);
    return targets;
}

int FakeUpdateService::requestCount(Route route, const QString &key) const
{
    const bool archive = route == FixArchive || route == LauncherArchive;
    const QByteArray wanted = path(route, key);
    int count = 0;
    for (const HttpTestRequest &request : m_server.requests()) {
        // Without a key, an archive route counts the requests for all its archives by prefix. With
        // one, the path must match exactly, so the key has to be written as it stands in the
        // request path.
        if (archive && key.isEmpty() ? request.path.startsWith(wanted) : request.path == wanted)
            ++count;
    }
    return count;
}

// Faults for a whole route are stored under the route number and a bare slash, those for one
// archive with its key after the slash.
QByteArray FakeUpdateService::faultKey(Route route, const QString &key)
{
    return QByteArray::number(route) + '/' + key.toUtf8();
}

bool FakeUpdateService::answer(const HttpTestRequest &request, HttpTestReply *reply)
{
    // The loop needs the Route values to be contiguous, with GameNumber first and LauncherArchive
    // last; a new route has to lie between them.
    for (int value = GameNumber; value <= LauncherArchive; ++value) {
        const auto route = Route(value);
        const bool archive = route == FixArchive || route == LauncherArchive;
        const QByteArray routePath = path(route);
        // Routes without a key need an exact match: /zel/launchcljson is also the beginning of
        // /zel/launchcljsonnum.
        if (archive ? !request.path.startsWith(routePath) : request.path != routePath)
            continue;
        // Escapes are decoded before the lookup, so a path ending in a%20b finds the archive
        // stored as "a b".
        const QString key = archive
            ? QString::fromUtf8(QByteArray::fromPercentEncoding(request.path.mid(routePath.size())))
            : QString();
        *reply = normalReply(route, key);
        // Faults of the route run before those of the single archive, so the latter have the last
        // word on the same field.
        applyFaults(faultKey(route, QString()), *reply);
        if (archive)
            applyFaults(faultKey(route, key), *reply);
        return true;
    }
    return false;
}

HttpTestReply FakeUpdateService::normalReply(Route route, const QString &key) const
{
    switch (route) {
    case GameNumber:
    case LauncherNumber: {
        const Log log = route == GameNumber ? GameLog : LauncherLog;
        // A number set without any log is enough for an answer here, while the log route below
        // needs the log itself.
        if (!m_changeLogs.contains(log) && !m_numbers.contains(log))
            return notFound();
        return HttpTestReply::ok(numberBody(log), QByteArrayLiteral("text/plain"));
    }
    case GameChangeLog:
    case LauncherChangeLog: {
        const Log log = route == GameChangeLog ? GameLog : LauncherLog;
        if (!m_changeLogs.contains(log))
            return notFound();
        return HttpTestReply::ok(m_changeLogs.value(log));
    }
    case FixArchive:
    case LauncherArchive: {
        const QHash<QString, Archive> archives =
            m_archives.value(route == FixArchive ? GameLog : LauncherLog);
        if (!archives.contains(key))
            return notFound();
        const Archive archive = archives.value(key);
        // The checksum is taken from the stored bytes before any fault runs, so a fault that
        // changes the body leaves it describing the intact archive.
        return HttpTestReply::ok(archive.bytes, QByteArrayLiteral("application/zip"))
            .header(kChecksumHeader, md5Hex(archive.bytes))
            .header(kFileNameHeader, archive.fileName);
    }
    }
    return notFound();
}

void FakeUpdateService::applyFaults(const QByteArray &key, HttpTestReply &reply)
{
    auto faults = m_faults.find(key);
    if (faults == m_faults.end())
        return;
    // Each live fault works on what the one before it left: status(500) followed by body() ends as
    // a 200 with the new body.
    for (ActiveFault &active : *faults) {
        if (active.remaining == 0)
            continue;
        // A count of 2 goes to 1 and then 0, after which the fault is skipped but stays in the
        // list. Negative counts are left alone and so never reach 0.
        if (active.remaining > 0)
            --active.remaining;
        active.fault(reply);
    }
}

// The headers of the normal reply stay, so an archive answered with an error still carries its
// checksum and file name.
FakeUpdateService::Fault FakeUpdateService::status(int code, const QByteArray &body)
{
    return [code, body](HttpTestReply &reply) {
        reply.status = code;
        reply.body = body;
    };
}

FakeUpdateService::Fault FakeUpdateService::redirect(int code, const QByteArray &location,
                                                     const QByteArray &body)
{
    return [code, location, body](HttpTestReply &reply) {
        reply.status = code;
        reply.body = body;
        replaceHeader(reply, QByteArrayLiteral("Location"), location);
    };
}

// Sets the status too, so it also turns a 404 for data that was never stored into a success.
FakeUpdateService::Fault FakeUpdateService::body(const QByteArray &body)
{
    return [body](HttpTestReply &reply) {
        reply.status = 200;
        reply.body = body;
    };
}

FakeUpdateService::Fault FakeUpdateService::silence()
{
    return [](HttpTestReply &reply) { reply.silent = true; };
}

FakeUpdateService::Fault FakeUpdateService::delay(int milliseconds)
{
    return [milliseconds](HttpTestReply &reply) { reply.delayMs = milliseconds; };
}

FakeUpdateService::Fault FakeUpdateService::cutAfter(qint64 bytes)
{
    return [bytes](HttpTestReply &reply) { reply.closeAfterBytes = bytes; };
}

FakeUpdateService::Fault FakeUpdateService::cutHalfway()
{
    // The size is read when the fault runs, so a body put in by an earlier fault counts: 1001
    // bytes are cut after 500.
    return [](HttpTestReply &reply) { reply.closeAfterBytes = reply.body.size() / 2; };
}

FakeUpdateService::Fault FakeUpdateService::checksum(const QByteArray &value)
{
    return [value](HttpTestReply &reply) { replaceHeader(reply, kChecksumHeader, value); };
}

FakeUpdateService::Fault FakeUpdateService::wrongChecksum()
{
    // Hashing the body with extra text gives a well-formed MD5 value that belongs to other
    // content.
    return
        [](HttpTestReply &reply) { replaceHeader(reply, kChecksumHeader, md5Hex(reply.body + "changed")); };
}

FakeUpdateService::Fault FakeUpdateService::upperCaseChecksum()
{
    return [](HttpTestReply &reply) {
        // md5Hex() writes lower-case digits, so this changes only their case. A reply without a
        // checksum, such as a 404, gets none, since the value is then empty.
        replaceHeader(reply, kChecksumHeader, headerOf(reply, kChecksumHeader).toUpper());
    };
}

FakeUpdateService::Fault FakeUpdateService::paddedChecksum()
{
    return [](HttpTestReply &reply) {
        // The padding makes the value non-empty, so even a reply without a checksum gets the
        // header, holding four spaces.
        replaceHeader(reply, kChecksumHeader, "  " + headerOf(reply, kChecksumHeader) + "  ");
    };
}

FakeUpdateService::Fault FakeUpdateService::noChecksum()
{
    // An empty value makes replaceHeader() remove the header without adding one.
    return checksum(QByteArray());
}

FakeUpdateService::Fault FakeUpdateService::fileName(const QByteArray &value)
{
    return [value](HttpTestReply &reply) { replaceHeader(reply, kFileNameHeader, value); };
}

// Set this one last: later faults still find the headers, but one they replace is added again in
// its usual letter case.
FakeUpdateService::Fault FakeUpdateService::lowerCaseHeaderNames()
{
    return [](HttpTestReply &reply) {
        for (auto &header : reply.headers)
            header.first = header.first.toLower();
    };
}
