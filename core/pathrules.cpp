/*
 * Judges names and relative paths by their text alone, without looking at the disk.
 * isSafeRelativePath tests the whole path first, then each part, using isDeviceName for the
 * reserved names. isBareFileName is a separate, narrower test for single names and adds the
 * control-character check.
 */
#include "core/pathrules.h"

#include "core/gamelayout.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>

bool isDeviceName(const QString &part)
{
    // Windows opens a device for COM and LPT with the superscript digits ¹ ² ³ too, and for
    // the console names CONIN$ and CONOUT$.
    static const QRegularExpression devicePattern(
        QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9\u00B9\u00B2\u00B3]|LPT[1-9\u00B9\u00B2\u00B3]"
                       "|CONIN\\$|CONOUT\\$)(?:\\..*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    // The whole part must match: "con.txt" is a device name, "console" is not.
    return devicePattern.match(part).hasMatch();
}

bool isSafeRelativePath(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return false;
    if (path.contains(QLatin1Char('\\')) || path.contains(QLatin1Char(':')) || path.contains(QChar(0)))
        return false;
    // Refuses "a//b", "a/./b" and "a/", which cleaning would change; a leading ".." survives
    // cleaning and is caught in the loop.
    if (QDir::cleanPath(path) != path)
        return false;

    static const QRegularExpression forbidden(QStringLiteral("[<>\"|?*\\x00-\\x1f]"));
    const QStringList parts = path.split(QLatin1Char('/'));
    // Compared without case, because a file system that ignores case would open the same folder
    // under another spelling. Only the first part counts, as the store lies directly below the
    // root.
    if (parts.first().compare(GameLayout::kStorageRoot, Qt::CaseInsensitive) == 0)
        return false;
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
        if (part.endsWith(QLatin1Char('.')) || part.endsWith(QLatin1Char(' ')))
            return false;
        if (forbidden.match(part).hasMatch())
            return false;
        if (isDeviceName(part))
            return false;
    }
    return true;
}

bool containsControlCharacter(const QString &text)
{
    for (const QChar character : text) {
        if (character.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

bool isBareFileName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && name != QLatin1String(".") && name != QLatin1String("..") && !containsControlCharacter(name);
}

QStringList parentFolders(const QString &path)
{
    QStringList parents;
    forEachFolderAbove(path, [&](const QString &folder) {
        parents.append(folder);
        // Returning true keeps the walk going to the top: "a/b/c.txt" yields "a/b", then "a".
        return true;
    });
    return parents;
}
