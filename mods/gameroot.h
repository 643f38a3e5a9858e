#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The rule that finds the game root inside a local mod archive: the folder whose Program and
// RESOURCE folders are what the mod installs. A pure rule on the archive's entry names; the
// engine unpacks what lies below the root it names.
struct GameRoot
{
    // The two folders of a game root, as bits of one set.
    enum Folder { Program = 1, Resource = 2 };

    QStringList parts; // the root's folder names from the archive's top, case-folded
    int folders = 0; // Program, Resource or both

    // Program or Resource for a folder name that names one of them in any letter case; 0 for
    // any other name.
    static int folderOf(const QString &name);
};

// One entry of the archive as the search sees it.
struct ArchivePath
{
    QString folded; // the entry's name, "/"-separated and case-folded, without a trailing "/"
    bool folder = false;
};

enum class GameRootSearch { Found, NotFound, Ambiguous };

// Every folder that holds a Program or RESOURCE folder (named by a folder entry or by the path
// of a file inside it) is a candidate. Only the shallowest candidates count, so a copy of the
// trees deeper inside (Extras/Program) is ignored; among them the one holding both folders wins,
// else the only one there is. Two of either kind at that depth are ambiguous.
GameRootSearch findGameRoot(const QList<ArchivePath> &entries, GameRoot *root);
