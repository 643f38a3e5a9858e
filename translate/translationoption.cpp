/*
 * Turns one option into JSON for recordsToJson.
 */
#include "translate/translationoption.h"

#include <QJsonArray>

QJsonObject TranslationOption::toJson() const
{
    // An empty gender or list keeps its key, as "" or [].
    return QJsonObject {{QStringLiteral("word"), word},
                        {QStringLiteral("gender"), gender},
                        {QStringLiteral("translations"), QJsonArray::fromStringList(translations)}};
}
