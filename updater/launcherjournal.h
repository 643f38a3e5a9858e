#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

namespace FileOps {
class ChangedFolders;
}

// The record of a launcher update while it replaces the launcher's files, beside them in the
// launcher's folder (the game folder). No file of the launcher is ever missing: each new
// copy is written complete beside its file ("<path>.zel-new"), the old file is kept as
// "<path>.old" by a second name, and only then does each new copy take its file's place by a
// rename. A start that finds the journal, whichever launcher it is, settles the update before
// anything else: while the copies were still being written it is undone, once they were all
// complete it is finished. The launcher is then wholly old or wholly new.
class LauncherJournal
{
    Q_DECLARE_TR_FUNCTIONS(Updater)

public:
    struct File
    {
        QString path; // relative to the launcher's folder
        bool existed = false; // there before the update: kept as its ".old" copy
        QByteArray newMd5; // lowercase hex MD5 of the new copy, once it is complete
    };

    // False while the new copies are being written and nothing of the launcher has changed;
    // true once every copy is complete, durable and recorded, while they take their places.
    bool replacing = false;
    QList<File> files;
    // The folders the update makes, parents first.
    QStringList folders;
    // The launcher's folder, which every path above and the journal's own name are relative to.
    QString root;

    static QString fileName();
    static QString stagedPath(const QString &path);
    static QString oldPath(const QString &path);

    static bool exists(const QString &root);
    // Written whole and durable, or not at all.
    bool save() const;
    // The journal in the folder, its root set to it.
    static bool load(const QString &root, LauncherJournal &journal, QString *error);

    // Every file back as it was: new copies not yet in place deleted, files already replaced
    // given back their ".old" copy by a rename, files the update added deleted, its folders
    // gone while empty, then the journal. False with a message, the journal kept, when a step
    // fails.
    bool undo(QString *error) const;
    // Every complete new copy still beside its file takes its place, then the journal goes. A
    // copy that is not what the journal recorded makes it an undo instead.
    bool finish(QString *error) const;

    // Nothing to do without a journal; else undo() or finish() as far as the update had got.
    static bool settle(const QString &root, QString *error);

private:
    // A path relative to the root as the file operations take it.
    QString at(const QString &path) const;
    // The journal gone once every file is settled, the folders `changed` noted synced first.
    bool close(FileOps::ChangedFolders *changed, QString *error) const;
};
