#pragma once

#include <QString>
#include <QVector>

class QByteArray;

// One entry of a mod's archive as the mod service lists it.
struct FileListRow
{
    QString path;
    QString modified; // as the service wrote it; empty when it sent none
    double size = 0; // bytes, whole; 0 when the service sent no number
};

// How the file-list window reads the service's answer. No widgets: these take the server's
// JSON, whatever it holds.
namespace FileList {

// The entries of `body`, in the service's order; false, and `rows` untouched, unless it is
// a JSON object with a "files" array. An element that is no object is an entry without
// path, date or size.
bool read(const QByteArray &body, QVector<FileListRow> *rows);
// "1,234,567 B" (language "en") or "1 234 567 Б" (any other), with the language's own digit
// grouping.
QString sizeText(double bytes, const QString &language);

} // namespace FileList
