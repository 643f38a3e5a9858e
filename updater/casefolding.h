#pragma once

#include <QString>

// Full Unicode case folding: a name folds to the same text as every spelling of it that differs
// only in letter case, also where one letter folds to several ("ß" to "ss", "ﬁ" to "fi"), which
// QString::toCaseFolded, a one-to-one mapping, leaves apart.
QString fullCaseFolded(const QString &text);
