#pragma once

#include <QJsonObject>
#include <QString>

// One usage example of a single word, with what the engine pairs with it: its translation
// or a definition.
struct TranslationExample
{
    QString example;
    QString description;

    QJsonObject toJson() const;
};
