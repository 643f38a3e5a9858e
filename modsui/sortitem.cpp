/*
 * Gives a table cell a sort key beside its shown text and orders cells by that key.
 */
#include "modsui/sortitem.h"

SortItem::SortItem(const QString &text, const QString &key)
    : QTableWidgetItem(text)
{
    setData(CatalogRoles::SortKey, key);
}

bool SortItem::operator<(const QTableWidgetItem &other) const
{
    // Compares as text: "10" comes before "9" unless the key is padded.
    return QString::compare(data(CatalogRoles::SortKey).toString(),
                            other.data(CatalogRoles::SortKey).toString(), Qt::CaseInsensitive)
        < 0;
}
