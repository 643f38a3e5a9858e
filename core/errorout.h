#pragma once

#include <QString>

// The launcher's fallible operations hand one user-facing message back through an optional
// pointer; these two store it. For the sources of the libraries, not for their headers.

inline void setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

// For a step whose own text gives way to the more precise message an inner step (a path
// check, a copy) has already stored.
inline void setErrorIfEmpty(QString *error, const QString &message)
{
    if (error && error->isEmpty())
        *error = message;
}
