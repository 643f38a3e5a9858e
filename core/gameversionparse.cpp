/*
 * Parses version texts into lists of integers and compares two of them to judge a mod against the
 * game. versionParts returns either an empty list or exactly four numbers, and gameVersionStatus
 * relies on that: it checks for empty once, then indexes freely.
 */
#include "core/gameversionparse.h"

#include <QRegularExpression>
#include <QStringList>

QVector<int> versionParts(const QString &text)
{
    // Without the Unicode-properties option \d and \s mean ASCII digits and blanks only, so
    // a version written with other digits is not mistaken for a number.
    static const QRegularExpression pattern(QStringLiteral("^v?\\s*(\\d+(?:\\s*\\.\\s*\\d+){1,3})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return {};

    QVector<int> parts;
    parts.reserve(4);
    const QStringList pieces = match.captured(1).split(QLatin1Char('.'));
    for (const QString &piece : pieces) {
        bool ok = false;
        // Blanks around a dot stay in the piece after the split, so they are trimmed here; a
        // number too large for int rejects the whole text.
        const int number = piece.trimmed().toInt(&ok, 10);
        if (!ok)
            return {};
        parts.append(number);
    }
    while (parts.size() < 4)
        parts.append(0);
    return parts;
}

GameStatus gameVersionStatus(const QString &modVersion, const QString &gameVersion)
{
    const QVector<int> game = versionParts(gameVersion);
    const QVector<int> mod = versionParts(modVersion);
    if (game.isEmpty() || mod.isEmpty())
        return GameStatus::Unknown;
    // The first difference decides: a mod for 1.9 on game 1.10 is Outdated, since 9 < 10 as
    // numbers.
    for (int i = 0; i < 4; ++i) {
        if (mod.at(i) != game.at(i))
            return mod.at(i) < game.at(i) ? GameStatus::Outdated : GameStatus::Future;
    }
    return GameStatus::Current;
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
