#pragma once

#include "core/archivereader.h"
#include "updater/updater.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

// One entry of an update archive on its way into the target folder: what the scan found
// there decides what the replacement does with it.
struct ArchiveEntry
{
    ArchiveReader::Entry entry; // as the archive lists it
    QString path; // the accepted archive path, also its place below the temporary folder
    // The same entry relative to the target folder, spelled as the folder spells it.
    QString targetPath;
    bool folder = false;
    bool existed = false; // the target folder has a file there
    // Taken once by the scan, when the target folder has the file.
    QByteArray oldMd5;
    QByteArray newMd5;

    bool changed() const { return !existed || newMd5 != oldMd5; }
};

// Why an archive is not applied, and where the player reads it: a line of the update's view,
// or a critical box.
struct ArchiveRefusal
{
    QString text;
    bool inBox = false;
};

// What an update gives the one road both updates take to apply an archive: the log it
// reports in, its folders, and the steps in which a game patch and a launcher update differ.
// Every file of the target folder stays either as before or as after: how, is the update's
// own replacement (its journal), given the scanned entries once their backup is complete.
struct Updater::ArchiveRun
{
    // Renews the update's backup folder with the files the archive is about to change.
    using BackUp = bool (Updater::*)(QList<QFileInfo> *files, const QHash<QString, QByteArray> &md5ByPath,
                                     QString *failedPath);
    // Settles the journal of an update cut short below the root; false with a message when it
    // cannot.
    using Settle = bool (*)(const QString &root, QString *message);

    ArchiveRun(Log log, const QString &targetFolder, const QString &temporaryFolder, BackUp backUp,
               Settle settle)
        : log(log)
        , targetFolder(targetFolder)
        , temporaryFolder(temporaryFolder)
        , backUp(backUp)
        , settle(settle)
    {
    }

    Log log;
    QString targetFolder; // the game folder: also the launcher's
    QString temporaryFolder; // below it, as a path to open
    BackUp backUp;
    // An update cut short is settled before another one touches the same files.
    Settle settle;
    // Opens, checks and extracts the archive into the temporary folder; `temporaryMade` once
    // the folder is the run's own, so that every later exit takes it away.
    std::function<bool(ArchiveReader &reader, const QString &archivePath, bool &temporaryMade,
                       ArchiveRefusal &refusal)>
        unpack;
    // The target folder's spelling of an archive path, relative to it; false, after its line,
    // when the entry cannot go there.
    std::function<bool(const QString &path, QString &targetPath)> spell;
    // Puts the scanned entries, archive order, in place: all of them, or none.
    std::function<bool(const QList<ArchiveEntry> &entries)> replace;
    // The end of a run that reached its replacement, after the temporary files were removed
    // (`leftoversRemoved` false when they could not be); answers the run's result.
    std::function<bool(bool replaced, bool leftoversRemoved)> finish;
};
