/*
 * Answers the launcher's HTTP requests from content held in memory. start() makes the content if
 * needed, copies the releases into the update service and only then listens. For each request the
 * server's handler calls answer(), which offers a GET to the update service first and passes what
 * that does not take to modServiceAnswer(). The mod service matches fixed paths first and then
 * prefixes followed by one checked name, and whatever fits nothing ends in the same 404.
 */
#include "tools/demoservices.h"

#include "core/digest.h"
#include "core/gameversion.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QByteArray kJson = QByteArrayLiteral("application/json");

HttpTestReply notFound()
{
    return HttpTestReply::withStatus(404, QByteArrayLiteral("not found\n"))
        .header(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/plain"));
}

HttpTestReply served(const DemoResource &resource)
{
    return HttpTestReply::ok(resource.body, resource.contentType);
}

// An answer that a client may keep and revalidate: a 304 when it names the current body.
HttpTestReply revalidated(const QByteArray &body, const HttpTestRequest &request)
{
    // The tag is made from the body alone, so it stays the same while the body does. It holds no
    // comma, so splitting the request's header at commas cannot cut it apart.
    const QByteArray etag = '"' + Digest::hexOf(Digest::Sha256, body).left(24) + '"';
    for (QByteArray candidate : request.header(QByteArrayLiteral("If-None-Match")).split(',')) {
        candidate = candidate.trimmed();
        // If-None-Match uses the weak comparison, so W/"abc" and "abc" count as the same tag.
        if (candidate.startsWith("W/"))
            candidate = candidate.mid(2);
        if (candidate == etag || candidate == "*")
            return HttpTestReply::withStatus(304).header(QByteArrayLiteral("ETag"), etag);
    }
    return HttpTestReply::ok(body, kJson).header(QByteArrayLiteral("ETag"), etag);
}

// The one name that follows prefix in a percent-encoded request path, decoded. Only a plain
// name passes: nothing that could name a folder or step out of one.
bool nameAfter(const QByteArray &path, const QByteArray &prefix, QString *name)
{
    if (!path.startsWith(prefix))
        return false;
    // This first check sees only a literal slash. A name such as "a%2Fb" gets past it and is
    // refused after decoding, while "a%20b.png" comes out as "a b.png".
    const QByteArray encoded = path.mid(prefix.size());
    if (encoded.contains('/'))
        return false;
    const QByteArray bytes = QByteArray::fromPercentEncoding(encoded);
    for (const char byte : bytes) {
        // The cast matters where char is signed: bytes of a UTF-8 letter would be negative there
        // and be taken for control characters.
        if (uchar(byte) < 0x20 || uchar(byte) == 0x7f)
            return false;
    }
    const QString decoded = QString::fromUtf8(bytes.constData(), bytes.size());
    if (decoded.isEmpty() || decoded.contains(QLatin1Char('/')) || decoded.contains(QLatin1Char('\\'))
        || decoded.contains(QLatin1String("..")))
        return false;
    *name = decoded;
    // The caller's name is written only on success, so a refused path leaves it as it was.
    return true;
}

} // namespace

DemoServices::DemoServices(QObject *parent)
    : QObject(parent)
{
    // The reply is filled in before the signal goes out, because the signal carries its status.
    m_server.setHandler([this](const HttpTestRequest &request, HttpTestReply *reply) {
        *reply = answer(request);
        emit answered(request.method, request.target, reply->status);
        return true;
    });
}

bool DemoServices::start(quint16 port, QString *error)
{
    // Content given through setContent() counts as built and is kept, so the pictures are not
    // drawn again.
    if (!m_content.isBuilt() && !m_content.build(error))
        return false;
    // The change logs must be in place before the server listens, or an early request could find
    // them empty.
    serveReleases();
    if (!m_server.listen(port)) {
        if (error)
            *error =
                QStringLiteral("Cannot listen on 127.0.0.1:%1: %2").arg(port).arg(m_server.errorString());
        return false;
    }
    return true;
}

QUrl DemoServices::catalogUrl() const
{
    return m_server.url(QString::fromLatin1(kCatalogPath));
}

QUrl DemoServices::updaterUrl() const
{
    return m_server.url();
}

void DemoServices::serveReleases()
{
    const auto changeLog = [](const QList<DemoRelease> &releases) {
        QList<FakeChangeLogEntry> entries;
        for (const DemoRelease &release : releases) {
            const GameVersion version = GameVersion::parse(release.version).value_or(GameVersion());
            FakeChangeLogEntry entry(release.key);
            entry
                .version(version.major, version.minor, version.path, version.fix,
                         QStringLiteral("v%1 (%2)").arg(release.version, release.date))
                .date(release.date)
                .text(release.text)
                .textEn(release.textEn)
                .newGame(release.newGame)
                .breakDown(release.breakDown);
            if (!release.archiveName.isEmpty())
                entry.archiveName(release.archiveName);
            entries.append(entry);
        }
        return entries;
    };
    m_updates.setChangeLog(FakeUpdateService::GameLog, changeLog(m_content.gameReleases()));
    m_updates.setChangeLog(FakeUpdateService::LauncherLog, changeLog(m_content.launcherReleases()));
    // Archives are stored under the decimal text of the entry's key, the same key that ends the
    // download path.
    for (const DemoRelease &release : m_content.gameReleases())
        m_updates.setArchiveBytes(FakeUpdateService::GameLog, QString::number(release.key), release.archive,
                                  release.archiveName.toUtf8());
}

HttpTestReply DemoServices::answer(const HttpTestRequest &request)
{
    if (request.method != "GET")
        return notFound();
    HttpTestReply reply;
    // A false result means the request is not for the update service. Its own 404 is replaced by
    // notFound(), so both services refuse in the same form.
    if (m_updates.answer(request, &reply))
        return reply.status == 404 ? notFound() : reply;
    return modServiceAnswer(request);
}

HttpTestReply DemoServices::modServiceAnswer(const HttpTestRequest &request)
{
    const QByteArray &path = request.path;
    if (path == kCatalogPath)
        return revalidated(m_content.catalogBody(), request);
    // The counter is compared before it is raised: the first request sees 0 > 0 and gets the feed
    // without the newest reply, later ones get it with the reply. It counts requests to this
    // object, whoever sends them, and those answered with 304 count too.
    if (path == "/mods/api/updates")
        return revalidated(m_content.updatesBody(m_updatesServed++ > 0), request);
    if (path == "/mods/api/stats")
        return HttpTestReply::ok(m_content.statisticsBody(), kJson);
    if (path == "/mods/api/compatibility")
        return HttpTestReply::ok(
            QJsonDocument(QJsonObject {{QStringLiteral("patches"), QJsonArray()}}).toJson(), kJson);

    QString name;
    QByteArray body;
    if (nameAfter(path, "/mods/api/detail/", &name)) {
        const QString language = request.query.queryItemValue(QStringLiteral("lang"), QUrl::FullyDecoded);
        return m_content.detailBody(name, language, &body) ? HttpTestReply::ok(body, kJson) : notFound();
    }
    if (nameAfter(path, "/mods/api/comments/", &name)) {
        const QString pageText = request.query.queryItemValue(QStringLiteral("page"), QUrl::FullyDecoded);
        // This starts as true so that a missing page parameter passes as page 1. Text such as "x"
        // sets it to false and gives a 404.
        bool number = true;
        const int page = pageText.isEmpty() ? 1 : pageText.toInt(&number);
        return number && m_content.commentPageBody(name, page, &body) ? HttpTestReply::ok(body, kJson)
                                                                      : notFound();
    }
    const struct
    {
        const char *prefix;
        DemoContent::Family family;
    } families[] = {{"/mods/api/files/", DemoContent::FileList},
                    {"/mods/manifest/", DemoContent::Manifest},
                    {"/mods/download/", DemoContent::Archive},
                    {"/mods/images/", DemoContent::Image},
                    {"/mods/detail/", DemoContent::WebPage}};
    // No prefix here is the start of another, so the order of the table does not matter. A name
    // that nameAfter() refuses fits no other row and falls through to the 404 below.
    for (const auto &family : families) {
        if (nameAfter(path, family.prefix, &name)) {
            const DemoResource *resource = m_content.find(family.family, name);
            return resource ? served(*resource) : notFound();
        }
    }
    return notFound();
}
