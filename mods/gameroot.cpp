/*
 * Collects the folders that directly hold a program or resource folder, then picks one by depth
 * and completeness. Every folder part of an entry's name is tested, so one entry can add several
 * candidates. The caller's root is written only when the result is Found.
 */
#include "mods/gameroot.h"

#include <QMap>

#include <climits>

int GameRoot::folderOf(const QString &name)
{
    const QString folded = name.toCaseFolded();
    if (folded == QLatin1String("program"))
        return Program;
    if (folded == QLatin1String("resource"))
        return Resource;
    return 0;
}

GameRootSearch findGameRoot(const QList<ArchivePath> &entries, GameRoot *root)
{
    QMap<QString, GameRoot> candidates;
    for (const ArchivePath &entry : entries) {
        const QStringList parts = entry.folded.split(QLatin1Char('/'));
        for (int i = 0; i < parts.size(); ++i) {
            const int folder = GameRoot::folderOf(parts.at(i));
            // A file named like the folder is no folder.
            if (folder == 0 || (i == parts.size() - 1 && !entry.folder))
                continue;
            // The joined parent path is the key, so separate entries build up one candidate:
            // game/program/a and game/resource/b give key "game" with folders 1 | 2 = 3.
            GameRoot &candidate = candidates[parts.mid(0, i).join(QLatin1Char('/'))];
            candidate.parts = parts.mid(0, i);
            candidate.folders |= folder;
        }
    }
    if (candidates.isEmpty())
        return GameRootSearch::NotFound;

    // At least one candidate exists here, so INT_MAX is replaced by a real depth and the
    // shallowest list cannot stay empty.
    int depth = INT_MAX;
    for (const GameRoot &candidate : qAsConst(candidates))
        depth = qMin(depth, candidate.parts.size());
    QList<GameRoot> shallowest;
    QList<GameRoot> complete;
    for (const GameRoot &candidate : qAsConst(candidates)) {
        if (candidate.parts.size() != depth)
            continue;
        shallowest.append(candidate);
        if (candidate.folders == (GameRoot::Program | GameRoot::Resource))
            complete.append(candidate);
    }
    if (complete.size() == 1)
        *root = complete.constFirst();
    else if (complete.isEmpty() && shallowest.size() == 1)
        *root = shallowest.constFirst();
    else
        return GameRootSearch::Ambiguous;
    return GameRootSearch::Found;
}
