/*
 * Converts a journal kind to its text and back; the reverse lookup compares against the forward
 * switch's results, so each spelling exists once.
 */
#include "mods/modoperation.h"

QString journalKindText(JournalKind kind)
{
    switch (kind) {
    case JournalKind::Install:
        return QStringLiteral("install");
    case JournalKind::Update:
        return QStringLiteral("update");
    case JournalKind::Remove:
        return QStringLiteral("remove");
    case JournalKind::Layered:
        return QStringLiteral("layered");
    }
    return QString();
}

std::optional<JournalKind> journalKindFromText(const QString &text)
{
    // A new kind must join this list as well as the switch, or its own text would read back as
    // nullopt.
    for (const JournalKind kind :
         {JournalKind::Install, JournalKind::Update, JournalKind::Remove, JournalKind::Layered}) {
        if (journalKindText(kind) == text)
            return kind;
    }
    return std::nullopt;
}
