// The mod card's file-list window: the entries of the shown mod's archive as the mod service
// lists them, whether the mod is installed or not.

#include "modsui/moddetaildialog.h"

#include "core/servicelimits.h"
#include "mods/mods.h"
#include "modsui/filelist.h"
#include "modsui/modcardparts.h"
#include "modsui/modservicerequest.h"
#include "modsui/plaintooltip.h"
#include "ui/bilingualtext.h"
#include "ui/marineui.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace MarineUi;
using namespace ModCardParts;

namespace {

// Both the starting width of the date column and the least it gets once the rows are in.
constexpr int kDateColumnWidth = 155;

// Set on the window as a whole, so the rules reach the table, its header and its scroll bars
// without a sheet on each of them.
QString fileListStyleSheet()
{
    return StyleSheet()
        .rule("QDialog#modFilesDialog",
              {{"background-color", Palette::background}, {"color", Palette::fieldText}})
        .rule("QTableWidget",
              {{"background-color", Palette::table},
               {"alternate-background-color", Palette::raised},
               {"color", Palette::fieldText},
               {"gridline-color", Palette::quietBorder},
               {"border", solidBorder(Palette::panelBorder)}})
        .rule("QHeaderView::section",
              {{"background-color", Palette::header},
               {"color", Palette::headerText},
               {"border", solidBorder(Palette::panelBorder)},
               {"padding", "7px"}})
        .rule("QTableWidget::item", {{"padding", "5px"}})
        // The header's stretch past the last column, which would stay light grey.
        .rule("QHeaderView", {{"background-color", Palette::table}})
        .rule(QStringList {"QScrollBar:vertical", "QScrollBar:horizontal"}, {{"background", Palette::panel}})
        .rule(QStringList {"QScrollBar::handle:vertical", "QScrollBar::handle:horizontal"},
              {{"background", Palette::scrollHandle}})
        .toString();
}

// Leaves only the enabled flag: the cell is drawn in normal colours but cannot be selected, edited
// or dragged. The table owns the item once setItem() has taken it.
QTableWidgetItem *cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

} // namespace

// Builds the window empty with a loading text, shows it, and only then asks the service; the
// finished handler fills the table or words the failure. The method itself returns without waiting
// for the answer.
void ModDetailDialog::showFileList()
{
    if (slug.isEmpty())
        return;
    // One window at a time: a second call brings the open one forward. This relies on
    // fileListWindow becoming null when the window deletes itself on closing.
    if (fileListWindow) {
        fileListWindow->raise();
        fileListWindow->activateWindow();
        return;
    }

    auto *window = new QDialog(this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    fileListWindow = window;
    window->setWindowFlags(window->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Modal but opened with show() instead of exec(): the card is blocked from input, yet the code
    // below goes on at once to start the request.
    window->setModal(true);
    window->setObjectName(QStringLiteral("modFilesDialog"));
    window->setWindowTitle(inLanguage({Russian("Файлы мода"), English("Mod files")}) + QStringLiteral(" · ")
                           + titleLabel->text());
    window->resize(800, 500);
    window->setMinimumSize(600, 350);
    window->setStyleSheet(fileListStyleSheet());

    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(12);

    // Carries each state in turn: loading, then either the failure text or the number of files.
    QLabel *status = makeLabel(QStringLiteral("modFilesStatus"));
    styleLabel(status, Palette::mutedText);
    status->setText(inLanguage({Russian("Загрузка списка файлов…"), English("Loading file list…")}));
    layout->addWidget(status);

    // Made without a parent; adding it to the layout hands it to the window, which deletes it on
    // closing.
    auto *table = new QTableWidget(0, 3);
    table->setObjectName(QStringLiteral("modFilesTable"));
    table->setHorizontalHeaderLabels({inLanguage({Russian("Путь"), English("Path")}),
                                      inLanguage({Russian("Дата в архиве"), English("Date in archive")}),
                                      inLanguage({Russian("Размер"), English("Size")})});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setAlternatingRowColors(true);
    // Each entry keeps to a single line. A path too long for its column is cut short there, and
    // its tooltip holds the full text.
    table->setWordWrap(false);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->verticalHeader()->hide();
    // The paths are the service's text: their tooltips must not render as markup.
    table->setItemDelegate(new PlainToolTipDelegate(table));
    QHeaderView *header = table->horizontalHeader();
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(70);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // The columns start at 450 + 155 + 135 = 740 pixels. The opening width of 800 less margins of
    // 18 on each side leaves 764, so they fit; at the minimum width of 600 only 564 are left and
    // the table scrolls sideways.
    table->setColumnWidth(0, 450);
    table->setColumnWidth(1, kDateColumnWidth);
    table->setColumnWidth(2, 135);
    layout->addWidget(table, 1);

    QPushButton *close = makeButton("modFilesClose");
    close->setText(inLanguage({Russian("Закрыть"), English("Close")}));
    connect(close, &QPushButton::clicked, window, &QDialog::close);
    layout->addWidget(close, 0, Qt::AlignRight);

    // Shown before the request is made, so the window is already there to carry the failure text
    // if no request can be created.
    window->show();

    // A child of the window: closing it stops the transfer, and its answer never arrives.
    ModServiceRequest *request = ModServiceRequest::get(network, *mods, QStringLiteral("/mods/api/files/"),
                                                        slug, ServiceLimits::kFileList, window);
    const QString failed =
        inLanguage({Russian("Не удалось получить список файлов"), English("Could not load the file list")});
    // A slug of "." or ".." would name another path of the service.
    if (!request) {
        status->setText(failed);
        return;
    }
    // Copied now, like the texts beside it, so the sizes match the language of the window's
    // headings even if the card's language changes during loading.
    const QString sizeLanguage = language;
    const QString files = inLanguage({Russian("Файлов: %1"), English("Files: %1")});
    // The window is the connection's context, so the handler cannot run after the window is gone.
    // That is what keeps the captured status and table pointers valid.
    connect(request, &ModServiceRequest::finished, window,
            [status, table, failed, files, sizeLanguage](const ServiceReply &reply) {
                QVector<FileListRow> rows;
                // Tested from left to right: the body is parsed only after a transfer without
                // errors and with status 200. A body that read() rejects counts as a failure too,
                // and the table then stays empty.
                const bool good = reply.failure == ServiceReply::NoFailure
                    && reply.networkError == QNetworkReply::NoError && reply.status == 200
                    && FileList::read(reply.body, &rows);
                if (!good) {
                    status->setText(failed);
                    return;
                }
                // The rows must exist before setItem() can place anything in them.
                table->setRowCount(rows.size());
                for (int row = 0; row < rows.size(); ++row) {
                    const FileListRow &file = rows.at(row);
                    QTableWidgetItem *path = cell(file.path);
                    path->setToolTip(file.path);
                    table->setItem(row, 0, path);
                    table->setItem(row, 1, cell(file.modified.isEmpty() ? dash() : file.modified));
                    QTableWidgetItem *size = cell(FileList::sizeText(file.size, sizeLanguage));
                    // Sizes line up at their right edge. The vertical part has to be named as
                    // well, because this call replaces the whole alignment.
                    size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                    table->setItem(row, 2, size);
                }
                // A date with seconds, as the service may write it, would be cut at the
                // column's usual width.
                const QAbstractItemView *view = table;
                // Asked through the base class, because QTableView makes sizeHintForColumn()
                // protected. The column only ever grows from its usual width: a hint of 180 gives
                // 180, a hint of 120 keeps 155.
                table->setColumnWidth(1, qMax(view->sizeHintForColumn(1), kDateColumnWidth));
                // An empty list is a good answer as well and reads "Files: 0".
                status->setText(files.arg(rows.size()));
            });
}
