#pragma once

#include <QString>
#include <QTableWidgetItem>

// The item roles of the catalog table's cells.
namespace CatalogRoles {
// On the mod's column: the slug, by which every handler finds the row's mod.
constexpr int Slug = Qt::UserRole;
// On every cell: the text the column sorts by.
constexpr int SortKey = Qt::UserRole + 1;
// On the mod's column: where the window keeps what the search compares of the row.
constexpr int SearchIndex = Qt::UserRole + 2;
} // namespace CatalogRoles

// A cell of the catalog table that sorts by its key rather than by what it shows: versions by
// their numbers, ratings by average and count, the icon column by the mod's name. Keys that
// differ only in letter case are equal.
class SortItem : public QTableWidgetItem
{
public:
    SortItem(const QString &text, const QString &key);

    bool operator<(const QTableWidgetItem &other) const override;
};
