// The catalog table of the mod library window: its rows rebuilt from the engine, the cells'
// texts and sort keys, the status of each mod, the header sort, and the tab and search
// filter with the row count.

#include "modsui/modswindow.h"

#include "mods/mods.h"
#include "modsui/entryfields.h"
#include "modsui/plaintooltip.h"
#include "modsui/sortitem.h"
#include "modsui/tableicons.h"
#include "ui/bilingualtext.h"
#include "ui/marineui.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTableWidget>
#include <QToolTip>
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

// Every character folded as Qt's comparison that ignores case folds it, one code unit for
// one: a plain search in folded texts finds exactly what such a comparison would, and the
// folding is paid once per rebuild instead of once per row and keystroke.
QString foldedForSearch(QString text)
{
    QChar *chars = text.data();
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        if (chars[i].isHighSurrogate() && i + 1 < size && chars[i + 1].isLowSurrogate()) {
            const uint folded = QChar::toCaseFolded(QChar::surrogateToUcs4(chars[i], chars[i + 1]));
            chars[i] = QChar(QChar::highSurrogate(folded));
            chars[++i] = QChar(QChar::lowSurrogate(folded));
        } else {
            chars[i] = QChar(QChar::toCaseFolded(chars[i].unicode()));
        }
    }
    return text;
}

// The texts of the cells, made once: every row of a rebuild asks for some of them.
struct CellTexts
{
    const BilingualText outdated {English("Outdated"), Russian("Устарел")};
    const BilingualText future {English("Future"), Russian("Будущий")};
    const BilingualText currentOnServer {English("Current on server"), Russian("Актуален на сервере")};
    const BilingualText unknown {English("Unknown"), Russian("Неизвестно")};
    const BilingualText localInstallation {English("Local installation"), Russian("Локальная установка")};
    const BilingualText removedFromServer {English("Removed from server"), Russian("Нет на сервере")};
    const BilingualText update {English("Update"), Russian("Обновить")};
    const BilingualText isNew {English("New"), Russian("Новый")};
    const BilingualText updated {English("Updated"), Russian("Обновлён")};
    const BilingualText newerGame {English("Newer game"), Russian("Игра старее")};
    const BilingualText oldMod {English("Old mod"), Russian("Старый мод")};
    const BilingualText installed {English("Installed"), Russian("Установлен")};
    const BilingualText compatible {English("Compatible"), Russian("Совместим")};
    const BilingualText localDescription {
        English("Local installation from a ZIP archive. Version and compatibility unknown.\n\n"),
        Russian("Локальная установка из ZIP-архива. Версия и совместимость неизвестны.\n\n")};
    const BilingualText goneDescription {English("This mod is no longer in the server catalog."),
                                         Russian("Этого мода больше нет в каталоге сервера.")};
};

const CellTexts &cellTexts()
{
    static const CellTexts texts;
    return texts;
}

// The mark before the name of a mod that is new or updated on the server.
const QString kNewMark = QStringLiteral("● ");

// The cells' tooltips as plain text; and a cell whose text its column cuts off shows the whole
// text, followed by its own tooltip where that says more (the warnings behind a status).
class CatalogCellDelegate : public PlainToolTipDelegate
{
public:
    using PlainToolTipDelegate::PlainToolTipDelegate;

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (!event || !view || event->type() != QEvent::ToolTip || !isCut(view, option, index))
            return PlainToolTipDelegate::helpEvent(event, view, option, index);
        const QString text = index.data(Qt::DisplayRole).toString();
        const QString own = index.data(Qt::ToolTipRole).toString();
        const QString bare = text.startsWith(kNewMark) ? text.mid(kNewMark.size()) : text;
        // The name under its mark, the description cut to its first characters: the tooltip
        // already holds the whole text.
        const bool ownHoldsText = own.simplified().contains(bare.simplified());
        const QString whole = own.isEmpty() ? text : ownHoldsText ? own : text + QStringLiteral("\n\n") + own;
        QToolTip::showText(event->globalPos(), PlainToolTip::shownText(whole), view, view->visualRect(index));
        return true;
    }

private:
    bool isCut(const QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        if (cell.text.isEmpty())
            return false;
        const QStyle *style = view->style();
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, view);
        // The room the style leaves for the text inside its rectangle.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        return cell.fontMetrics.horizontalAdvance(cell.text) > textRect.width() - 2 * margin
            || cell.text.contains(QLatin1Char('\n'));
    }
};

} // namespace

QAbstractItemDelegate *ModsWindow::makeCellDelegate(QObject *parent)
{
    return new CatalogCellDelegate(parent);
}

QString ModsWindow::localizedField(const QJsonObject &object, const QString &key) const
{
    return EntryFields::localized(object, key, language);
}

QString ModsWindow::statusText(const QString &slug, const QJsonObject &entry, bool local, bool listed,
                               bool installed) const
{
    const QString serverStatus = text(entry, "game_status");
    const auto serverStatusText = [this, &serverStatus] {
        if (serverStatus == QLatin1String("outdated"))
            return inLanguage(cellTexts().outdated);
        if (serverStatus == QLatin1String("future"))
            return inLanguage(cellTexts().future);
        if (serverStatus == QLatin1String("current"))
            return inLanguage(cellTexts().currentOnServer);
        return inLanguage(cellTexts().unknown);
    };

    if (local)
        return inLanguage(cellTexts().localInstallation);
    if (!listed)
        return inLanguage(cellTexts().removedFromServer);
    if (mods->installedUpdateAvailable(slug))
        return inLanguage(cellTexts().update);
    if (mods->newMods().contains(slug))
        return inLanguage(cellTexts().isNew);
    if (mods->updatedMods().contains(slug))
        return inLanguage(cellTexts().updated);
    const QString localStatus = mods->localGameStatus(slug);
    if (localStatus == QLatin1String("future"))
        return inLanguage(cellTexts().newerGame);
    if (localStatus == QLatin1String("outdated"))
        return inLanguage(cellTexts().oldMod);
    if (localStatus == QLatin1String("unknown"))
        return serverStatusText();
    const QString installedStatus = installed ? mods->installedGameStatus(slug) : QString();
    if (serverStatus == QLatin1String("unknown") || installedStatus == QLatin1String("unknown"))
        return inLanguage(cellTexts().unknown);
    if (installed && installedStatus != QLatin1String("current"))
        return inLanguage(cellTexts().oldMod);
    if (serverStatus == QLatin1String("outdated") || serverStatus == QLatin1String("future"))
        return serverStatusText();
    if (installed)
        return inLanguage(cellTexts().installed);
    return inLanguage(cellTexts().compatible);
}

void ModsWindow::populateTable()
{
    const QJsonObject catalog = mods->catalog();
    const QString noted = selectedSlug();

    // Every catalog mod, then every installed mod the catalog no longer holds; each entry and
    // date read once.
    QVector<CatalogRow> rows;
    rows.reserve(catalog.size());
    for (auto it = catalog.begin(); it != catalog.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        rows.append({text(entry, "date_added"), it.key(), entry, true});
    }
    const QStringList installedSlugs = mods->installedSlugs();
    for (const QString &slug : installedSlugs) {
        if (!catalog.contains(slug))
            rows.append({QString(), slug, QJsonObject(), false});
    }
    // Newest first; stable, so that mods added on the same date keep their order from one
    // rebuild to the next.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const CatalogRow &a, const CatalogRow &b) { return a.added > b.added; });

    modsTable->blockSignals(true);
    // The cells these point into go now.
    iconCells.clear();
    rowSearch.clear();
    searchOfRow.clear();
    rowSearch.reserve(rows.size());
    // Emptied first, so that every old cell goes at once rather than one replaced cell at a time.
    modsTable->setRowCount(0);
    modsTable->setRowCount(rows.size());
    const QPixmap placeholder = TableIcons::placeholder();
    const PlaceholderIcons placeholders {tableIcon(placeholder, false), tableIcon(placeholder, true)};
    for (int row = 0; row < rows.size(); ++row)
        fillRow(row, rows.at(row), placeholders);
    startIconRequests();
    if (sortColumn >= 0)
        modsTable->sortItems(sortColumn, sortOrder);
    // The noted mod is selected again before the filter looks at the selection, so that no
    // other mod that took its row's place is shown in the panel meanwhile.
    modsTable->clearSelection();
    const int notedRow = rowOfSlug(noted, false);
    if (notedRow >= 0)
        modsTable->selectRow(notedRow);
    modsTable->blockSignals(false);

    updateWarnings();
    updateTabLabels();
    updateFilter();
    const int visibleRow = rowOfSlug(noted, true);
    if (visibleRow >= 0)
        modsTable->selectRow(visibleRow);
    else if (modsTable->selectedItems().isEmpty())
        selectFirstVisibleRow();
    updateSelection();
}

void ModsWindow::fillRow(int row, const CatalogRow &catalogRow, const PlaceholderIcons &placeholders)
{
    const QString &slug = catalogRow.slug;
    const bool local = mods->isLocalInstalled(slug);
    const QJsonObject entry = local ? mods->installedInfo(slug) : catalogRow.entry;
    const bool listed = catalogRow.inCatalog && !local;
    const bool installed = mods->isInstalled(slug);
    QString name = localizedField(entry, QStringLiteral("name"));
    if (name.isEmpty())
        name = slug;

    const QString iconName = entry.value(kIcon).toString();
    const QPixmap cached = iconCache.value(iconName);
    auto *icon = new SortItem(QString(), name);
    icon->setData(Qt::DecorationRole, cached.isNull() ? (installed ? placeholders.installed : placeholders.plain)
                                                      : tableIcon(cached, installed));
    if (installed)
        icon->setToolTip(inLanguage(cellTexts().installed));
    icon->setTextAlignment(Qt::AlignCenter);
    modsTable->setItem(row, kIconColumn, icon);

    const bool marked = mods->newMods().contains(slug) || mods->updatedMods().contains(slug);
    const QString shownName = marked ? kNewMark + name : name;
    auto *mod = new SortItem(shownName, name);
    mod->setData(CatalogRoles::Slug, slug);
    mod->setData(CatalogRoles::SearchIndex, rowSearch.size());
    mod->setToolTip(name);
    modsTable->setItem(row, kModColumn, mod);

    modsTable->setItem(row, kAuthorColumn, plainCell(text(entry, "author")));

    const QString version = local ? inLanguage(cellTexts().unknown)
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
        description = inLanguage(cellTexts().localDescription) + text(entry, "description");
    else if (listed)
        description = localizedField(entry, QStringLiteral("description"));
    else
        description = inLanguage(cellTexts().goneDescription);
    auto *descriptionCell = new SortItem(shownDescription(description), description);
    descriptionCell->setToolTip(description);
    modsTable->setItem(row, kDescriptionColumn, descriptionCell);

    rowSearch.append({foldedForSearch(shownName), foldedForSearch(text(entry, "author")),
                      foldedForSearch(description), listed, installed});

    if (!iconName.isEmpty() && cached.isNull()) {
        iconCells[iconName].append({icon, installed});
        requestIcon(iconName);
    }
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
    searchOfRow.clear();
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
    showWarningsForTab();
    if (modsTabs->currentIndex() == kNewsTab) {
        pages->setCurrentIndex(1);
        populateNews();
        return;
    }
    pages->setCurrentIndex(0);

    const QString query = foldedForSearch(searchField->text().trimmed());
    const bool installedTab = modsTabs->currentIndex() == kInstalledTab;
    int shown = 0;
    const int rows = modsTable->rowCount();
    // Where each row's search texts are: rows keep their index through every sort.
    if (searchOfRow.size() != rows) {
        searchOfRow.resize(rows);
        for (int row = 0; row < rows; ++row) {
            const QTableWidgetItem *mod = modsTable->item(row, kModColumn);
            searchOfRow[row] = mod ? mod->data(CatalogRoles::SearchIndex).toInt() : -1;
        }
    }
    // With the view's updates on, every row hidden or shown makes the view work out the
    // position of every row anew: a search over many mods would take seconds.
    modsTable->setUpdatesEnabled(false);
    for (int row = 0; row < rows; ++row) {
        const int index = searchOfRow.at(row);
        bool visible = false;
        if (index >= 0 && index < rowSearch.size()) {
            const RowSearch &search = rowSearch.at(index);
            visible = (installedTab ? search.installedTab : search.allModsTab)
                && (query.isEmpty() || search.name.contains(query) || search.author.contains(query)
                    || search.description.contains(query));
        }
        if (modsTable->isRowHidden(row) == visible)
            modsTable->setRowHidden(row, !visible);
        if (visible)
            ++shown;
    }
    modsTable->setUpdatesEnabled(true);

    if (installedTab)
        countLabel->setText(inLanguage({English("Installed: %1"), Russian("Установлено: %1")}).arg(shown));
    else
        countLabel->setText(
            inLanguage({English(shown == 1 ? "%1 mod" : "%1 mods"), Russian("Модов: %1")}).arg(shown));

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
