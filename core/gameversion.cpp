/*
 * Reads version texts into four integers and derives the canonical text, the list of parts and a
 * mod's status from them. Every reading goes through GameVersion::parse, so a text it rejects
 * becomes an empty list in versionParts and Unknown in gameVersionStatus. Ordering comes from the
 * tuple comparison in the header, from major down to fix.
 */
#include "core/gameversion.h"

#include <QRegularExpression>
#include <QStringList>

std::optional<GameVersion> GameVersion::parse(const QString &text)
{
    // Without the Unicode-properties option \d and \s mean ASCII digits and blanks only, so
    // a version written with other digits is not mistaken for a number.
    static const QRegularExpression pattern(QStringLiteral("^v?\\s*(\\d+(?:\\s*\\.\\s*\\d+){1,3})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Trimmed first, since the anchored pattern allows no blank before the "v" or after the last
    // number.
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;

    int numbers[4] = {0, 0, 0, 0};
    // At most four pieces can come out, so index stays inside the array. "v1. 5" gives "1" and "
    // 5", hence 1.5.0.0.
    const QStringList pieces = match.captured(1).split(QLatin1Char('.'));
    for (int index = 0; index < pieces.size(); ++index) {
        bool ok = false;
        // The pattern sets no limit on digits: 2147483648 matches but fails here.
        numbers[index] = pieces.at(index).trimmed().toInt(&ok, 10);
        if (!ok)
            return std::nullopt;
    }
    return GameVersion {numbers[0], numbers[1], numbers[2], numbers[3]};
}

QString GameVersion::toString() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(path).arg(fix);
}

QVector<int> versionParts(const QString &text)
{
    const std::optional<GameVersion> version = GameVersion::parse(text);
    if (!version)
        return {};
    return {version->major, version->minor, version->path, version->fix};
}

GameStatus gameVersionStatus(const QString &modVersion, const QString &gameVersion)
{
    const std::optional<GameVersion> game = GameVersion::parse(gameVersion);
    const std::optional<GameVersion> mod = GameVersion::parse(modVersion);
    if (!game || !mod)
        return GameStatus::Unknown;
    if (*mod == *game)
        return GameStatus::Current;
    return *mod < *game ? GameStatus::Outdated : GameStatus::Future;
}

QString gameStatusText(GameStatus status)
{
    switch (status) {
    case GameStatus::Current:
        return QStringLiteral("current");
    case GameStatus::Outdated:
        return QStringLiteral("outdated");
    case GameStatus::Future:
        return QStringLiteral("future");
    case GameStatus::Unknown:
        return QStringLiteral("unknown");
    }
    return QString();
}
