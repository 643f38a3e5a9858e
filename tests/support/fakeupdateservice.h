#pragma once

#include "tests/support/httptestserver.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class ZipFixture;

// One entry of a fake change log. A member is in the entry only when a setter put it there,
// so a row of a test table leaves out exactly what it leaves out.
class FakeChangeLogEntry
{
public:
    explicit FakeChangeLogEntry(int key);
    // Any key text, also one that is not a number.
    explicit FakeChangeLogEntry(const QString &key);

    // The "version" object with its four numbers and "version_str" ("1.0.0.6" unless given).
    FakeChangeLogEntry &version(int major, int minor, int path, int fix,
                                const QString &versionStr = QString());
    FakeChangeLogEntry &date(const QString &value);
    FakeChangeLogEntry &text(const QString &value);
    FakeChangeLogEntry &textEn(const QString &value);
    FakeChangeLogEntry &textCn(const QString &value);
    FakeChangeLogEntry &newGame(bool value = true);
    FakeChangeLogEntry &breakDown(bool value = true);
    FakeChangeLogEntry &archiveName(const QString &value);
    // Any member as given, also of a wrong type; an undefined value removes the member.
    FakeChangeLogEntry &member(const QString &name, const QJsonValue &value);

    QString key() const { return m_key; }
    QJsonObject object() const { return m_object; }

private:
    QString m_key;
    QJsonObject m_object;
};

// The update service for tests and demos, on an HttpTestServer at 127.0.0.1: the two change
// logs with their numbers and the archives of both logs, on the service's six paths, each
// route with faults of its own, and the log of every request in order. Two instances on two
// ports stand for the two servers of the updater (Updater::setServerBases).
//
// Answers, unless a fault changes them:
// - the numbers: the highest key of the log as decimal text (0 for a log without a numeric
//   key), or the body given by setNumberBody;
// - the change logs: the document of the entries, or the body given by setChangeLogBody;
// - an archive: its bytes, with X-File-Checksum (the MD5 of the bytes, lowercase hex) and
//   X-File-Name (the name given, else "fix_<key>.zip" or "launcher_<key>.zip");
// - a log or an archive that was never set: 404 with the body "404 Not Found".
class FakeUpdateService : public QObject
{
    Q_OBJECT

public:
    enum Log { GameLog, LauncherLog };
    // Numbered as the updater numbers its requests.
    enum Route {
        GameNumber = 1,
        LauncherNumber,
        GameChangeLog,
        LauncherChangeLog,
        FixArchive,
        LauncherArchive
    };

    // Changes the answer that a route would give, right before it is sent.
    using Fault = std::function<void(HttpTestReply &reply)>;

    explicit FakeUpdateService(QObject *parent = nullptr);

    // On 127.0.0.1 only; port 0 takes a free port.
    bool listen(quint16 port = 0);
    // http://127.0.0.1:<port>, the base to hand to the updater.
    QUrl baseUrl() const;
    HttpTestServer &server() { return m_server; }
    // Answers one request of the service's paths as its own server would; false for any
    // other path. A server that serves more than this service (the demo's) hands it the
    // requests it does not answer itself.
    bool answer(const HttpTestRequest &request, HttpTestReply *reply);

    // The path of a route; the archive routes take the key after "/".
    static QByteArray path(Route route, const QString &key = QString());

    void setChangeLog(Log log, const QList<FakeChangeLogEntry> &entries);
    // The log's document as raw bytes, also ones that are not JSON at all.
    void setChangeLogBody(Log log, const QByteArray &body);
    // The number answer as raw bytes, instead of the one taken from the log.
    void setNumberBody(Log log, const QByteArray &body);
    QByteArray changeLogBody(Log log) const;
    QByteArray numberBody(Log log) const;
    // The document a list of entries makes.
    static QByteArray document(const QList<FakeChangeLogEntry> &entries);

    void setArchive(Log log, const QString &key, const ZipFixture &archive,
                    const QByteArray &fileName = QByteArray());
    void setArchiveBytes(Log log, const QString &key, const QByteArray &bytes,
                         const QByteArray &fileName = QByteArray());
    void removeArchive(Log log, const QString &key);
    QByteArray archiveBytes(Log log, const QString &key) const;
    static QByteArray md5Hex(const QByteArray &bytes);

    // A fault on every request of the route (for the archive routes, on every key), or on one
    // archive key only; `times` answers long, or for good when negative. Several faults of
    // one route apply in the order they were set, those of the route before those of a key.
    void setFault(Route route, const Fault &fault, int times = -1);
    void setFault(Route route, const QString &key, const Fault &fault, int times = -1);
    void clearFaults();

    // Every request in order, as the server saw it.
    QList<HttpTestRequest> requests() const { return m_server.requests(); }
    // The targets of every request in order ("/zel/fixcljson", "/zel/download_fix/11", ...).
    QList<QByteArray> requestedTargets() const;
    int requestCount(Route route, const QString &key = QString()) const;

    // Faults, to combine as a test needs.
    static Fault status(int code, const QByteArray &body = QByteArray());
    // A redirect with a body of its own, pointing at the same server's root.
    static Fault redirect(int code, const QByteArray &location, const QByteArray &body);
    // Status 200 with this body; other headers stay.
    static Fault body(const QByteArray &body);
    static Fault silence();
    static Fault delay(int milliseconds);
    // The connection closes after this many body bytes, short of the announced length.
    static Fault cutAfter(qint64 bytes);
    static Fault cutHalfway();
    // X-File-Checksum as given; an empty value removes the header.
    static Fault checksum(const QByteArray &value);
    static Fault wrongChecksum();
    static Fault upperCaseChecksum();
    // Spaces around the value on the wire; HTTP clients, Qt among them, drop them on reading.
    static Fault paddedChecksum();
    static Fault noChecksum();
    // X-File-Name as given ("../evil.zip", "dir/name.zip"); an empty value removes the header.
    static Fault fileName(const QByteArray &value);
    // Every header name in lower case ("x-file-checksum").
    static Fault lowerCaseHeaderNames();

private:
    struct Archive
    {
        QByteArray bytes;
        QByteArray fileName;
    };
    struct ActiveFault
    {
        Fault fault;
        int remaining = -1;
    };

    HttpTestReply normalReply(Route route, const QString &key) const;
    void applyFaults(const QByteArray &faultKey, HttpTestReply &reply);
    static QByteArray faultKey(Route route, const QString &key);

    HttpTestServer m_server;
    QHash<int, QByteArray> m_changeLogs; // by Log
    QHash<int, QByteArray> m_numbers; // by Log, only where set
    QHash<int, QHash<QString, Archive>> m_archives; // by Log, then key
    QHash<QByteArray, QList<ActiveFault>> m_faults; // by route, or route and key
};
