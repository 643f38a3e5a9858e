#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

// How the names of a ZIP archive become text. A name flagged as UTF-8, or given in UTF-8 by
// Info-ZIP's Unicode path field, is valid UTF-8; so are the unflagged names that Unix tools
// write. What remains was written in the code page of the packer's system, and the archives
// our players make come from Russian Windows: its own zip folders and most archivers write
// CP866 (the console code page), some CP1251 (the window code page). The format's own
// default, CP437, would turn every Russian name into box drawings and Greek.
namespace ArchiveNames {

enum class CodePage {
    Cp866,
    Cp1251,
};

bool isUtf8(const QByteArray &raw);

// The code page of one archive's names that are not UTF-8: CP866, unless the CP1251 reading
// of all of them is plain text (letters, digits, ordinary punctuation) and either the CP866
// one is not, or both are and the CP1251 one reads more like Russian (its letters are the
// frequent ones of the language). A CP1251 name of lower-case letters from "а" to "п" reads
// as lower-case letters in CP866 too ("описание" as "юяшёрэшх"), which plainness alone cannot
// tell apart. One archive is packed by one tool, so its names share one code page.
CodePage legacyCodePage(const QByteArrayList &names);

// UTF-8 when the bytes are valid UTF-8, else the code page; every byte stays distinct, so two
// different names never read alike (a byte-order mark stays a character as well).
QString decode(const QByteArray &raw, CodePage page);

} // namespace ArchiveNames
