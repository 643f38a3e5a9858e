#pragma once

#include "core/gameversion.h"

#include <QByteArray>
#include <QJsonObject>
#include <QVector>

// The version entries of a change-log document, read a slice at a time: a log of a million
// entries (the cap allows that many) is read in steps that each take a few milliseconds, and
// the event loop runs between them. The document is taken exactly as QJsonDocument takes it:
// one it refuses has no entries, and a key given twice keeps its last entry. Each member is
// read by QJsonDocument itself; only where one member ends is found here. What a rendering
// needs of every entry is kept (its key, version and "break_down"), not the entry: the few
// entries shown are read again one at a time.
class ChangeLogIndex
{
public:
    struct Entry
    {
        int keyValue = 0; // the key's base-10 value
        int keyLength = 0; // keys of equal value differ only in leading zeros
        int ordinal = 0; // the member's place in the document
        int memberStart = 0; // the member's text, "key": value, in the document
        int memberLength = 0;
        GameVersion version;
        bool breakDown = false;
    };

    explicit ChangeLogIndex(const QByteArray &document);

    // Reads up to `members` more members of the document; true once it has all been read,
    // and from then on.
    bool readMore(int members);
    bool isFinished() const { return finished; }
    // Once finished: the document is a JSON object as QJsonDocument reads it (it may still
    // hold no entry).
    bool isObject() const { return finished && !refused; }
    // Reads the whole document at once: for a log known to be small, or a test.
    static ChangeLogIndex whole(const QByteArray &document);

    // Once finished: the entries under version keys, newest first (the largest key; among keys
    // of equal value the one that sorts last by its text).
    const QVector<Entry> &newestFirst() const { return entries; }
    // The largest key of a version entry; 0 for a log without one.
    int highestKey() const { return entries.isEmpty() ? 0 : entries.first().keyValue; }
    // The entry object (empty when its value is no object).
    QJsonObject entryObject(const Entry &entry) const;

    // An entry's "version" numbers; a missing or mistyped member reads as 0.
    static GameVersion versionOf(const QJsonObject &entry);

private:
    // The document is no JSON object as QJsonDocument reads it: no entries at all.
    void refuse();
    void finish();

    QByteArray document;
    int position = 0;
    int ordinal = 0;
    bool started = false;
    bool finished = false;
    bool refused = false;
    QVector<Entry> entries;
    // One member wrapped into an object of its own, its buffer reused.
    QByteArray wrapped;
};

// Plain data: a million of them grow by reallocation, which moves pages instead of copying.
Q_DECLARE_TYPEINFO(ChangeLogIndex::Entry, Q_PRIMITIVE_TYPE);
