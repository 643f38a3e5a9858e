/*
 * Builds small game folders on disk and turns folder trees into maps that tests can compare. The
 * TestGameFolder methods resolve relative names through filePath(), and snapshotBelow() does the
 * walking for both snapshot methods. The free functions trim such maps or describe how two of them
 * differ. writeStartRecorder() and recordedStart() are the two ends of one text format, so a
 * change to either needs the other changed too.
 */
#include "tests/support/gamefolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

TestGameFolder::TestGameFolder()
{
    populate();
}

// QTemporaryDir replaces the X's with random characters. When it cannot create the folder,
// populate() writes nothing and isValid() reports false.
TestGameFolder::TestGameFolder(const QString &parentFolder)
    : m_dir(parentFolder + QStringLiteral("/game-XXXXXX"))
{
    populate();
}

void TestGameFolder::populate()
{
    if (!m_dir.isValid())
        return;
    writeFile(QStringLiteral("engine.exe"), QByteArrayLiteral("MZ fake engine"));
    writeFile(QStringLiteral("engine.ini"), QByteArrayLiteral("display = 0\r\n"));
    makeDir(QStringLiteral("Program"));
    makeDir(QStringLiteral("RESOURCE"));
}

QString TestGameFolder::filePath(const QString &relative) const
{
    return relative.isEmpty() ? m_dir.path() : m_dir.path() + QLatin1Char('/') + relative;
}

bool TestGameFolder::writeFile(const QString &relative, const QByteArray &bytes) const
{
    const QString target = filePath(relative);
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return false;
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Flushing here makes an error in the buffered bytes count in the result, instead of surfacing
    // only when the file closes.
    return file.write(bytes) == bytes.size() && file.flush();
}

bool TestGameFolder::makeDir(const QString &relative) const
{
    return QDir().mkpath(filePath(relative));
}

bool TestGameFolder::makeSymlink(const QString &target, const QString &linkRelative) const
{
    const QString link = filePath(linkRelative);
    QDir().mkpath(QFileInfo(link).absolutePath());
    return QFile::link(target, link);
}

QByteArray TestGameFolder::readFile(const QString &relative) const
{
    QFile file(filePath(relative));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool TestGameFolder::exists(const QString &relative) const
{
    const QFileInfo info(filePath(relative));
    // QFileInfo::exists() follows links, so a link whose target is gone needs the second test to
    // count as present.
    return info.exists() || info.isSymLink();
}

bool TestGameFolder::makeEngineScript() const
{
    return writeStartRecorder(filePath(QStringLiteral("engine.exe")), engineMarker());
}

QString TestGameFolder::engineMarker() const
{
    return filePath(QStringLiteral("engine-started.txt"));
}

bool writeStartRecorder(const QString &scriptPath, const QString &markerPath)
{
    // Single quotes keep the path literal; a quote inside it ends and restarts them.
    QString quotedMarker = markerPath;
    // For example, it's becomes it'\''s, which the shell joins back into one word inside the
    // surrounding quotes.
    quotedMarker.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    // The record goes to a ".part" file beside the marker and is then renamed, so the marker
    // appears only with full content. pwd -P prints the folder with links resolved, so compare it
    // with a canonical path.
    const QByteArray script = "#!/bin/sh\n"
                              "marker='"
        + quotedMarker.toUtf8()
        + "'\n"
          "{ pwd -P; for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done; }"
          " > \"$marker.part\" && mv \"$marker.part\" \"$marker\"\n";
    QDir().mkpath(QFileInfo(scriptPath).absolutePath());
    QFile file(scriptPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(script) != script.size())
        return false;
    file.close();
    // Opening a file for writing does not give it an exec bit, so the mode is set explicitly, to
    // 0755.
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                               | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                               | QFileDevice::ExeOther);
}

QStringList recordedStart(const QString &markerPath)
{
    QFile file(markerPath);
    if (!file.open(QIODevice::ReadOnly))
        return QStringList();
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // The script ends each line with a newline, so splitting leaves one empty piece at the end.
    // Only that one is dropped: "/game\n\n" still yields "/game" and an empty argument.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

static QMap<QString, QByteArray> snapshotBelow(const QString &root, bool skipStore)
{
    QMap<QString, QByteArray> entries;
    // Hidden brings in dot files, and System brings in broken links on Unix. Without
    // FollowSymlinks, a link to a folder is listed but not entered.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString absolute = it.next();
        const QString relative = base.relativeFilePath(absolute);
        // The slash in the prefix keeps a sibling such as ".zel-mods2" in the snapshot.
        if (skipStore
            && (relative == QLatin1String(".zel-mods") || relative.startsWith(QLatin1String(".zel-mods/"))))
            continue;
        const QFileInfo info = it.fileInfo();
        // Links are tested first because isDir() follows them and would record a link to a folder
        // as "<dir>".
        if (info.isSymLink()) {
            entries.insert(relative, "<link>" + info.symLinkTarget().toUtf8());
        } else if (info.isDir()) {
            entries.insert(relative, QByteArrayLiteral("<dir>"));
        } else {
            QFile file(absolute);
            entries.insert(relative,
                           file.open(QIODevice::ReadOnly) ? file.readAll()
                                                          : QByteArrayLiteral("<unreadable>"));
        }
    }
    return entries;
}

QMap<QString, QByteArray> TestGameFolder::snapshot(SnapshotScope scope) const
{
    return snapshotBelow(m_dir.path(), scope == GameFilesOnly);
}

QMap<QString, QByteArray> TestGameFolder::snapshotOf(const QString &relativeFolder) const
{
    return snapshotBelow(filePath(relativeFolder), false);
}

QMap<QString, QByteArray> filesOnly(QMap<QString, QByteArray> snapshot)
{
    // erase() already returns the next entry, so the iterator advances by itself only past entries
    // that stay.
    for (auto it = snapshot.begin(); it != snapshot.end();)
        it = it.value() == "<dir>" ? snapshot.erase(it) : it + 1;
    return snapshot;
}

OutsideFolder::OutsideFolder()
{
    QFile file(m_dir.filePath(QStringLiteral("player.txt")));
    if (m_dir.isValid() && file.open(QIODevice::WriteOnly))
        file.write("mine");
}

bool OutsideFolder::untouched() const
{
    QFile file(m_dir.filePath(QStringLiteral("player.txt")));
    // The list of names must match before the bytes are read, so an added hidden file fails the
    // check just as an edited one does.
    return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
        == QStringList {QStringLiteral("player.txt")}
        && file.open(QIODevice::ReadOnly) && file.readAll() == "mine";
}

QMap<QString, QByteArray> withoutFolder(QMap<QString, QByteArray> snapshot, const QString &folder)
{
    for (auto it = snapshot.begin(); it != snapshot.end();) {
        // For folder "mods" this drops "mods" and "mods/a" but keeps "mods2/a".
        const bool inside = it.key() == folder || it.key().startsWith(folder + QLatin1Char('/'));
        it = inside ? snapshot.erase(it) : it + 1;
    }
    return snapshot;
}

QString describeSnapshotDifference(const QMap<QString, QByteArray> &before,
                                   const QMap<QString, QByteArray> &after)
{
    QStringList lines;
    // The first pass finds lost and changed entries, the second finds added ones. QMap iterates by
    // key, so each pass lists its paths in sorted order, and equal snapshots give an empty string.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            lines << QStringLiteral("gone: %1").arg(it.key());
        else if (after.value(it.key()) != it.value())
            lines << QStringLiteral("changed: %1").arg(it.key());
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!before.contains(it.key()))
            lines << QStringLiteral("new: %1").arg(it.key());
    }
    return lines.join(QLatin1Char('\n'));
}
