#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

namespace FileOps {
class ChangedFolders;
}

// The record of a game patch while it changes the game folder. It is written once the backup
// of the files the patch replaces is complete, before the first folder or file of the game
// changes, and removed once the last file is in. A start that finds it, and a patch about to
// renew the backup, settle the game folder first: wholly before the patch, from its backup,
// or wholly after it, never half-way, and never with the backup of an interrupted patch
// emptied before it was used.
class PatchJournal
{
    Q_DECLARE_TR_FUNCTIONS(Updater)

public:
    struct File
    {
        QString path; // relative to the game folder, spelled as the game folder spells it
        bool existed = false; // the game had it: its previous content is in the backup
        QByteArray oldMd5; // lowercase hex MD5 of the previous content, when it existed
        QByteArray newMd5; // of the patch's content, where known; always for the last file
    };

    // The game files the patch writes, in the order it writes them.
    QList<File> files;
    // The folders it makes, parents first.
    QStringList folders;
    // The game folder, which every path above is relative to.
    QString root;

    // Both relative to the game folder.
    static QString fileName();
    static QString backupFolder();

    static bool exists(const QString &root);
    // Written whole and durable, or not at all.
    bool save() const;
    // The journal of the game folder, its root set to it; false with a message when it cannot
    // be read or holds anything but a journal of ours (a path the update rules refuse, a
    // digest that is none).
    static bool load(const QString &root, PatchJournal &journal, QString *error);

    // Every file the patch may have written back to its previous content, every file it added
    // and every folder it made gone, then the journal. The backup is checked whole before the
    // first file changes. False with a message, the journal kept for the next attempt, when a
    // path is taken by a link or a folder, a backup copy is not the file it stands for, or a
    // file cannot be put back.
    bool undo(QString *error) const;

    // Nothing to do without a journal. A patch whose last file is in is kept, since its files
    // went in one after another; any other is undone. The journal is gone when this returns
    // true.
    static bool settle(const QString &root, QString *error);

private:
    // A path relative to the root as the file operations take it.
    QString at(const QString &path) const;
    // The journal gone once the game folder is settled, the folders `changed` noted, where
    // there are any, synced first.
    bool close(FileOps::ChangedFolders *changed, QString *error) const;
};
