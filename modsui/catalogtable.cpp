// The catalog table of the mod library window: its rows rebuilt from the engine, the cells'
// texts and sort keys, the status of each mod, the header sort, and the tab and search
// filter with the row count.

#include "modsui/modswindow.h"

#include "mods/mods.h"
#include "modsui/entryfields.h"
#include "modsui/sortitem.h"
#include "modsui/tableicons.h"
#include "ui/marineui.h"

#include <QHeaderView>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QVersionNumber>

#include <algorithm>

namespace {

using EntryFields::text;
using EntryFields::wholeCount;

constexpr int kInstalledTab = 1;
constexpr int kNewsTab = 2;
constexpr int kIconColumn = 0;
constexpr int kModColumn = 1;
constexpr int kAuthorColumn = 2;
constexpr int kVersionColumn = 3;
constexpr int kRatingColumn = 4;
constexpr int kStatusColumn = 5;
constexpr int kDescriptionColumn = 6;
// What a description cell shows of the text; search and tooltip keep it whole.
constexpr int kShownDescription = 150;

const QLatin1String kIcon("icon");

// Numbers first, each part padded so that text order is number order (1.2 before 1.10);
// versions without a number after all of them.
QString versionKey(const QString &version)
{
    const QVersionNumber number = QVersionNumber::fromString(version);
    if (number.isNull())
        return QLatin1Char('~') + version;
    QStringList parts;
    for (int part = 0; part < 4; ++part)
        parts.append(QStringLiteral("%1").arg(number.segmentAt(part), 8, 10, QLatin1Char('0')));
    return parts.join(QLatin1Char('.'));
}

QString shownDescription(const QString &description)
{
    QString shown = description.simplified().left(kShownDescription);
    // Half of a character outside the basic plane would show as a broken glyph.
    if (!shown.isEmpty() && shown.at(shown.size() - 1).isHighSurrogate())
        shown.chop(1);
    return shown;
}

SortItem *plainCell(const QString &text)
{
    return new SortItem(text, text);
}

} // namespace

QString ModsWindow::localizedField(const QJsonObject &object, const QString &key) const
{
    if (key == QLatin1String("description")) {
        const QString own =
            object.value(QLatin1String("descriptions")).toObject().value(language).toString().trimmed();
        if (!own.isEmpty())
            return own;
    }
    const QString suffix = language == QLatin1String("en") ? QStringLiteral("_en") : QStringLiteral("_ru");
    for (const QString &name : {key + suffix, key}) {
        const QString value = object.value(name).toString().trimmed();
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

QString ModsWindow::statusText(const QString &slug, const QJsonObject &entry, bool local, bool listed,
                               bool installed) const
{
    const QString serverStatus = text(entry, "game_status");
    const auto serverStatusText = [this, &serverStatus] {
        if (serverStatus == QLatin1String("outdated"))
            return chooseText("Outdated", "Устарел");
        if (serverStatus == QLatin1String("future"))
            return chooseText("Future", "Будущий");
        if (serverStatus == QLatin1String("current"))
            return chooseText("Current on server", "Актуален на сервере");
        return chooseText("Unknown", "Неизвестно");
    };

    if (local)
        return chooseText("Local installation", "Локальная установка");
    if (!listed)
        return chooseText("Removed from server", "Нет на сервере");
    if (mods->installedUpdateAvailable(slug))
        return chooseText("Update", "Обновить");
    if (mods->newMods().contains(slug))
        return chooseText("New", "Новый");
    if (mods->updatedMods().contains(slug))
        return chooseText("Updated", "Обновлён");
    const QString localStatus = mods->localGameStatus(slug);
    if (localStatus == QLatin1String("future"))
        return chooseText("Newer game", "Игра старее");
    if (localStatus == QLatin1String("outdated"))
        return chooseText("Old mod", "Старый мод");
    if (localStatus == QLatin1String("unknown"))
        return serverStatusText();
    const QString installedStatus = installed ? mods->installedGameStatus(slug) : QString();
    if (serverStatus == QLatin1String("unknown") || installedStatus == QLatin1String("unknown"))
        return chooseText("Unknown", "Неизвестно");
    if (installed && installedStatus != QLatin1String("current"))
        return chooseText("Old mod", "Старый мод");
    if (serverStatus == QLatin1String("outdated") || serverStatus == QLatin1String("future"))
        return serverStatusText();
    if (installed)
        return chooseText("Installed", "Установлен");
    return chooseText("Compatible", "Совместим");
}

void ModsWindow::populateTable()
{
    const QJsonObject catalog = mods->catalog();
    const QString noted = selectedSlug();

    QStringList slugs = catalog.keys();
    const QStringList installedSlugs = mods->installedSlugs();
    for (const QString &slug : installedSlugs) {
        if (!catalog.contains(slug))
            slugs.append(slug);
    }
    // Newest first; stable, so that mods added on the same date keep their order from one
    // rebuild to the next.
    QHash<QString, QString> added;
    for (const QString &slug : qAsConst(slugs))
        added.insert(slug, text(catalog.value(slug).toObject(), "date_added"));
    std::stable_sort(slugs.begin(), slugs.end(), [&added](const QString &a, const QString &b) {
        return added.value(a) > added.value(b);
    });

    modsTable->blockSignals(true);
    // Emptied first, so that every old cell goes at once rather than one replaced cell at a time.
    modsTable->setRowCount(0);
    modsTable->setRowCount(slugs.size());
    const QPixmap placeholder = TableIcons::placeholder();
    for (int row = 0; row < slugs.size(); ++row)
        fillRow(row, slugs.at(row), catalog, placeholder);
    if (sortColumn >= 0)
        modsTable->sortItems(sortColumn, sortOrder);
    // The noted mod is selected again before the filter looks at the selection, so that no
    // other mod that took its row's place is shown in the panel meanwhile.
    modsTable->clearSelection();
    const int notedRow = rowOfSlug(noted, false);
    if (notedRow >= 0)
        modsTable->selectRow(notedRow);
    modsTable->blockSignals(false);

    updateTabLabels();
    updateFilter();
    const int visibleRow = rowOfSlug(noted, true);
    if (visibleRow >= 0)
        modsTable->selectRow(visibleRow);
    else if (modsTable->selectedItems().isEmpty())
        selectFirstVisibleRow();
    updateSelection();
}

void ModsWindow::fillRow(int row, const QString &slug, const QJsonObject &catalog, const QPixmap &placeholder)
{
    const bool local = mods->isLocalInstalled(slug);
    const QJsonObject entry = local ? mods->installedInfo(slug) : catalog.value(slug).toObject();
    const bool listed = catalog.contains(slug) && !local;
    const bool installed = mods->isInstalled(slug);
    QString name = localizedField(entry, QStringLiteral("name"));
    if (name.isEmpty())
        name = slug;

    const QString iconName = entry.value(kIcon).toString();
    const QPixmap cached = iconCache.value(iconName);
    auto *icon = new SortItem(QString(), name);
    icon->setData(Qt::DecorationRole, tableIcon(cached.isNull() ? placeholder : cached, installed));
    if (installed)
        icon->setToolTip(chooseText("Installed", "Установлен"));
    icon->setTextAlignment(Qt::AlignCenter);
    modsTable->setItem(row, kIconColumn, icon);

    const bool marked = mods->newMods().contains(slug) || mods->updatedMods().contains(slug);
    auto *mod = new SortItem(marked ? QStringLiteral("● ") + name : name, name);
    mod->setData(CatalogRoles::Slug, slug);
    mod->setToolTip(name);
    modsTable->setItem(row, kModColumn, mod);

    modsTable->setItem(row, kAuthorColumn, plainCell(text(entry, "author")));

    const QString version = local ? chooseText("Unknown", "Неизвестно")
        : listed                  ? text(entry, "version")
                                  : mods->installedVersion(slug);
    modsTable->setItem(row, kVersionColumn, new SortItem(version, versionKey(version)));

    const qint64 count = wholeCount(entry.value(QLatin1String("rating_count")));
    const double average = entry.value(QLatin1String("rating_average")).toDouble();
    const QString rating = count < 1
        ? QStringLiteral("—")
        : QStringLiteral("★ %1 (%2)").arg(QString::number(average, 'f', 1)).arg(count);
    const QString ratingKey = QStringLiteral("%1:%2")
                                  .arg(QString::number(average, 'f', 3), 8, QLatin1Char('0'))
                                  .arg(count, 8, 10, QLatin1Char('0'));
    modsTable->setItem(row, kRatingColumn, new SortItem(rating, ratingKey));

    SortItem *status = plainCell(statusText(slug, entry, local, listed, installed));
    const QStringList warnings = warningsForMod(slug, entry);
    status->setToolTip(warnings.join(QLatin1Char('\n')));
    if (!warnings.isEmpty())
        status->setForeground(QColor(MarineUi::Palette::warningText));
    modsTable->setItem(row, kStatusColumn, status);

    QString description;
    if (local)
        description =
            chooseText("Local installation from a ZIP archive. Version and compatibility unknown.\n\n",
                       "Локальная установка из ZIP-архива. Версия и совместимость неизвестны.\n\n")
            + text(entry, "description");
    else if (listed)
        description = localizedField(entry, QStringLiteral("description"));
    else
        description = chooseText("This mod is no longer in the server catalog.",
                                 "Этого мода больше нет в каталоге сервера.");
    auto *descriptionCell = new SortItem(shownDescription(description), description);
    descriptionCell->setToolTip(description);
    modsTable->setItem(row, kDescriptionColumn, descriptionCell);

    if (!iconName.isEmpty() && !iconCache.contains(iconName))
        requestIcon(slug, iconName);
}

void ModsWindow::sortByHeaderClick(int column)
{
    const QString noted = selectedSlug();
    if (column == sortColumn)
        sortOrder = sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    else
        sortOrder = Qt::AscendingOrder;
    sortColumn = column;

    modsTable->sortItems(column, sortOrder);
    QHeaderView *header = modsTable->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, sortOrder);
    updateFilter();
    const int row = rowOfSlug(noted, true);
    if (row >= 0)
        modsTable->selectRow(row);
}

void ModsWindow::updateFilter()
{
    updateWarnings();
    if (modsTabs->currentIndex() == kNewsTab) {
        pages->setCurrentIndex(1);
        populateNews();
        return;
    }
    pages->setCurrentIndex(0);

    const QString query = searchField->text().trimmed();
    const bool installedTab = modsTabs->currentIndex() == kInstalledTab;
    const QJsonObject &catalog = mods->catalog();
    int shown = 0;
    for (int row = 0; row < modsTable->rowCount(); ++row) {
        const QTableWidgetItem *mod = modsTable->item(row, kModColumn);
        const QString slug = mod ? mod->data(CatalogRoles::Slug).toString() : QString();
        const bool candidate =
            installedTab ? mods->isInstalled(slug) : catalog.contains(slug) && !mods->isLocalInstalled(slug);
        const auto holds = [this, row, &query](int column, int role) {
            const QTableWidgetItem *item = modsTable->item(row, column);
            return item && item->data(role).toString().contains(query, Qt::CaseInsensitive);
        };
        const bool visible = candidate
            && (query.isEmpty() || holds(kModColumn, Qt::DisplayRole) || holds(kAuthorColumn, Qt::DisplayRole)
                || holds(kDescriptionColumn, Qt::ToolTipRole));
        modsTable->setRowHidden(row, !visible);
        if (visible)
            ++shown;
    }

    if (installedTab)
        countLabel->setText(chooseText("Installed: %1", "Установлено: %1").arg(shown));
    else if (language == QLatin1String("en"))
        countLabel->setText(shown == 1 ? QStringLiteral("1 mod") : QStringLiteral("%1 mods").arg(shown));
    else
        countLabel->setText(QStringLiteral("Модов: %1").arg(shown));

    const int current = modsTable->currentRow();
    if (current >= 0 && modsTable->isRowHidden(current))
        modsTable->clearSelection();
    if (modsTable->selectedItems().isEmpty())
        selectFirstVisibleRow();
    updateSelection();
}

int ModsWindow::rowOfSlug(const QString &slug, bool visibleOnly) const
{
    if (slug.isEmpty())
        return -1;
    for (int row = 0; row < modsTable->rowCount(); ++row) {
        if (visibleOnly && modsTable->isRowHidden(row))
            continue;
        const QTableWidgetItem *mod = modsTable->item(row, kModColumn);
        if (mod && mod->data(CatalogRoles::Slug).toString() == slug)
            return row;
    }
    return -1;
}

void ModsWindow::selectFirstVisibleRow()
{
    for (int row = 0; row < modsTable->rowCount(); ++row) {
        if (!modsTable->isRowHidden(row)) {
            modsTable->selectRow(row);
            return;
        }
    }
}
