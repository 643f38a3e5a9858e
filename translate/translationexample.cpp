/*
 * Turns one example into the JSON object that recordsToJson appends.
 */
#include "translate/translationexample.h"

QJsonObject TranslationExample::toJson() const
{
    return QJsonObject {{QStringLiteral("example"), example}, {QStringLiteral("description"), description}};
}
