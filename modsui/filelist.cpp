/*
 * Reads the service's list of a mod's files into rows and writes a file's size as text in the
 * player's language. Sizes stay doubles from the JSON to the finished text, so no step converts
 * them to an integer that could overflow.
 */
#include "modsui/filelist.h"

#include "ui/bilingualtext.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>

#include <cmath>

bool FileList::read(const QByteArray &body, QVector<FileListRow> *rows)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return false;
    const QJsonValue files = document.object().value(QLatin1String("files"));
    if (!files.isArray())
        return false;
    const QJsonArray entries = files.toArray();
    QVector<FileListRow> read;
    read.reserve(entries.size());
    for (const QJsonValue &value : entries) {
        // A value that is no object reads as an empty one, so the rows match the array's elements
        // one to one.
        const QJsonObject entry = value.toObject();
        FileListRow row;
        row.path = entry.value(QLatin1String("path")).toString();
        row.modified = entry.value(QLatin1String("modified_at")).toString();
        // Truncated, as a fraction of a byte means nothing; + 0.0 turns a -0 into 0.
        row.size = std::trunc(entry.value(QLatin1String("size")).toDouble()) + 0.0;
        read.append(row);
    }
    *rows = read;
    return true;
}

QString FileList::sizeText(double bytes, const QString &language)
{
    const Translator::availableLanguages shown = Translator::languageOfCode(language);
    // The locale is named outright rather than taken from the system, so digit grouping follows
    // the launcher's language: 1234567 becomes 1,234,567 in English on any desktop.
    const QLocale locale = shown == Translator::langEnglish ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                            : QLocale(QLocale::Russian, QLocale::Russia);
    // Written as a double: a size past what an integer holds still reads as digits.
    return BilingualText {English("%1 B"), Russian("%1 Б")}.in(shown).arg(locale.toString(bytes, 'f', 0));
}
