#pragma once

#include <QString>

#include <optional>

// What a change does to one mod. The engine decides by this value; only journal.json spells a
// change as text, through JournalKind below.
enum class ModOperation { Install, Update, Remove };

// The kind of the one change in progress, as the key "operation" of journal.json names it: the
// plain install, update or removal of one mod, or a change of several mods' shared paths at
// once (the layered change, for any of the three operations, and the repair removal).
enum class JournalKind { Install, Update, Remove, Layered };

// The only place these kinds are spelled: "install", "update", "remove", "layered".
QString journalKindText(JournalKind kind);
// The kind a journal names, compared exactly; nothing for any other text (another case, a
// blank around it, a missing key), which the recovery refuses as an invalid journal.
std::optional<JournalKind> journalKindFromText(const QString &text);
