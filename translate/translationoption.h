#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// One alternative translation of a single word, as an engine's dictionary lists it under a
// part of speech.
struct TranslationOption
{
    QString word;
    QString gender; // empty when the engine gives none
    QStringList translations; // the source-language words it renders, in reply order

    QJsonObject toJson() const;
};
