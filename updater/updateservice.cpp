/*
 * Turns a request id and a server preference into a URL, and decides which replies may be used. A
 * path from requestPath is joined to a base from serverBases by requestUrl; the reply's body then
 * goes through the checks for error pages, change logs or numbers, and a downloaded archive is
 * matched with its checksum header. Nothing is remembered between calls, and a failed check shows
 * up as an empty, zero or false result.
 */
#include "updater/updateservice.h"

#include "core/digest.h"
#include "core/gamelayout.h"
#include "updater/changelogindex.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <limits>

namespace UpdateService {

QString requestPath(int id)
{
    switch (id) {
    case GameNumber:
        return QStringLiteral("/zel/gamecljsonnum");
    case LauncherNumber:
        return QStringLiteral("/zel/launchcljsonnum");
    case GameChangeLog:
        return QStringLiteral("/zel/fixcljson");
    case LauncherChangeLog:
        return QStringLiteral("/zel/launchcljson");
    case FixArchive:
        return QStringLiteral("/zel/download_fix/");
    case LauncherArchive:
        return QStringLiteral("/zel/download_launcher/");
    default:
        return QString();
    }
}

QUrl updateServerBase()
{
    return QUrl(QStringLiteral("http://update.zelmora.ru:666"));
}

QUrl webSiteBase()
{
    return QUrl(QStringLiteral("https://zelmora.ru"));
}

QList<QUrl> serverBases(int serverPriority)
{
    if (serverPriority == 0)
        return {updateServerBase(), webSiteBase()};
    return {webSiteBase(), updateServerBase()};
}

QUrl requestUrl(const QUrl &base, const QString &path)
{
    // The known paths start with "/", so resolving replaces the base's own path; an empty path, as
    // for an unknown id, gives back the server's address.
    return base.resolved(QUrl(path));
}

namespace {
bool isLoopbackName(const QString &host)
{
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost");
}
} // namespace

QUrl testServerOverride(const QString &text)
{
    const QUrl url(text, QUrl::TolerantMode);
    if (url.scheme() == QLatin1String("http") && isLoopbackName(url.host()))
        return url;
    return QUrl();
}

bool isArchiveSource(const QUrl &server)
{
    if (!server.isValid() || server.host().isEmpty())
        return false;
    return server.scheme() == QLatin1String("https")
        || (server.scheme() == QLatin1String("http") && isLoopbackName(server.host()));
}

bool isRejectedBody(const QByteArray &body)
{
    return body.isEmpty() || body.contains("404 Not Found") || body.contains("502 Bad Gateway");
}

bool isChangeLogDocument(const QByteArray &body)
{
    return ChangeLogIndex::whole(body).isObject();
}

int changeLogNumber(const QByteArray &body)
{
    const QByteArray text = body.trimmed();
    int position = 0;
    bool negative = false;
    if (!text.isEmpty() && (text.at(0) == '+' || text.at(0) == '-')) {
        negative = text.at(0) == '-';
        position = 1;
    }
    if (position == text.size())
        return 0;
    // One past the largest magnitude, so that the loop stops long before qint64 could wrap.
    constexpr qint64 kBeyond = qint64(std::numeric_limits<int>::max()) + 2;
    qint64 value = 0;
    for (; position < text.size(); ++position) {
        const char digit = text.at(position);
        if (digit < '0' || digit > '9')
            return 0;
        // Clamping at 2147483649 keeps both int limits distinguishable: "-2147483648" stays
        // unclamped and is accepted, while "99999999999" ends at 2147483649 and is refused below
        // with either sign.
        value = qMin(value * 10 + (digit - '0'), kBeyond);
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return 0;
    return int(value);
}

QByteArray headerValue(const QMap<QByteArray, QByteArray> &headers, const QByteArray &name)
{
    // The map looks up keys by exact bytes, so a direct lookup would miss "x-file-checksum"; of
    // names differing only in case, the first in key order wins.
    for (auto header = headers.cbegin(); header != headers.cend(); ++header) {
        if (header.key().compare(name, Qt::CaseInsensitive) == 0)
            return header.value();
    }
    return QByteArray();
}

QString modStoreFolder()
{
    return GameLayout::kStorageRoot;
}

QString downloadsFolder()
{
    return GameLayout::kUpdateDownloads;
}

bool isVersionKey(const QString &key)
{
    // Nine digits reach at most 999999999, which fits a 32-bit int; ten could exceed 2147483647.
    if (key.isEmpty() || key.size() > 9)
        return false;
    for (const QChar character : key) {
        // QChar::isDigit() would also accept digits of other scripts.
        if (character < QLatin1Char('0') || character > QLatin1Char('9'))
            return false;
    }
    return true;
}

bool archiveChecksumMatches(const QMap<QByteArray, QByteArray> &headers, const QString &archivePath)
{
    const QByteArray expected =
        headerValue(headers, QByteArrayLiteral("X-File-Checksum")).trimmed().toLower();
    if (expected.isEmpty())
        return false;
    const QByteArray actual = Digest::hexOfFile(Digest::Md5, archivePath);
    return !actual.isEmpty() && actual == expected;
}

} // namespace UpdateService
