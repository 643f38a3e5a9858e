#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A throw-away game folder for one test: engine.exe, engine.ini, Program/ and RESOURCE/
// inside a QTemporaryDir that disappears with the object.
class TestGameFolder
{
public:
    TestGameFolder();
    // Below that folder instead of the system's temporary folder: on a file system of the
    // test's choosing.
    explicit TestGameFolder(const QString &parentFolder);

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    // Absolute path of a "/"-separated path relative to the game folder.
    QString filePath(const QString &relative) const;

    // Writes a file, creating its folders; false when anything fails.
    bool writeFile(const QString &relative, const QByteArray &bytes) const;
    bool makeDir(const QString &relative) const;
    bool makeSymlink(const QString &target, const QString &linkRelative) const;
    QByteArray readFile(const QString &relative) const;
    bool exists(const QString &relative) const;

    // Makes engine.exe a shell script with its exec bit, which records each start of the
    // game in engineMarker(); see writeStartRecorder.
    bool makeEngineScript() const;
    // Absolute path of the record of the game's start, "engine-started.txt" in the folder.
    QString engineMarker() const;

    // Every entry below the folder (or below one of its subfolders), by relative path:
    // files map to their bytes, folders to "<dir>", links to "<link>" + target. Compare two
    // snapshots to prove that an operation left the folder exactly as it was.
    enum SnapshotScope { GameFilesOnly, Everything };
    QMap<QString, QByteArray> snapshot(SnapshotScope scope = GameFilesOnly) const;
    QMap<QString, QByteArray> snapshotOf(const QString &relativeFolder) const;

private:
    void populate();

    QTemporaryDir m_dir;
};

// A folder outside the game folder holding one file of the player's: a link from the game
// folder to it must never carry an operation there.
class OutsideFolder
{
public:
    OutsideFolder();
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    // Still exactly the player's one file with its bytes.
    bool untouched() const;

private:
    QTemporaryDir m_dir;
};

// Writes a shell script with its exec bit that records how it was started: its working
// folder on the first line, then each argument on a line of its own, written whole into
// `markerPath` (absolute), so that a reader never sees half a record.
bool writeStartRecorder(const QString &scriptPath, const QString &markerPath);
// The lines of such a record; empty while there is none.
QStringList recordedStart(const QString &markerPath);

// The files of a snapshot, its folders dropped: for comparing with a folder whose empty
// folders no one can tell apart (a recovery at the next start does not know which folders an
// interrupted run had made).
QMap<QString, QByteArray> filesOnly(QMap<QString, QByteArray> snapshot);

// The snapshot without one folder (a relative path) and everything in it: for leaving out
// what an operation keeps for itself, such as a backup folder.
QMap<QString, QByteArray> withoutFolder(QMap<QString, QByteArray> snapshot, const QString &folder);

// Human-readable difference of two snapshots, for test failure messages.
QString describeSnapshotDifference(const QMap<QString, QByteArray> &before,
                                   const QMap<QString, QByteArray> &after);
