#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

class Mods;

// What the player should know about one mod before touching it, read from the engine alone:
// the mod library window shows it in the side panel, behind the status of the mod's row and
// in the install question.
namespace ModWarnings {

// The warnings of `slug`, most pressing first, in the language of `code` ("en" English, any
// other Russian). `entry` is the mod's catalog entry, or its installed entry for a local mod;
// empty for an installed mod the catalog no longer holds.
QStringList forMod(const Mods &mods, const QString &slug, const QJsonObject &entry, const QString &code);

} // namespace ModWarnings
