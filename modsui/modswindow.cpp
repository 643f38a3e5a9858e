/*
 * Builds the mod library window and routes events between its widgets and the mod engine. The
 * constructor makes the widgets, then styles them, connects the signals and sets the language;
 * each of these steps needs the widgets made by the first, and the last one fills in the texts.
 * From then on, engine signals rebuild the table, the side panel or the status line, while clicks
 * and typing lead to requests to the engine or to a new filter. The stored language code picks the
 * wording, and the remembered store error tells a later change whether that error is still on
 * show.
 */
#include "modsui/modswindow.h"

#include "mods/mods.h"
#include "modsui/libraryparts.h"
#include "modsui/moddetaildialog.h"
#include "modsui/newspage.h"
#include "modsui/plaintooltip.h"
#include "modsui/selectedpanel.h"
#include "modsui/sortitem.h"
#include "ui/bilingualtext.h"
#include "ui/marineui.h"
#include "ui/translator.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

using namespace MarineUi;
using LibraryParts::makeButton;
using LibraryParts::makeLabel;

// Has to agree with the header labels in setLanguage (seven) and the fixed widths in
// configureTable (six, the last column taking the rest).
constexpr int kColumnCount = 7;
// The last tab: buildWidgets adds tabs 0 to kNewsTab, so a tab placed after News needs that loop
// changed too. Tab 0 is all mods, tab 1 the installed ones.
constexpr int kNewsTab = 2;

// The status line's own texts, in the order of ModsWindow::OwnStatus.
const BilingualText &ownStatusPair(int status)
{
    // Built on the first call and kept, so the returned reference stays valid. An entry added to
    // the enum needs its pair at the same position here.
    static const BilingualText texts[] = {
        {English("Checking catalog…"), Russian("Проверка каталога…")},
        {English("Mod deleted"), Russian("Мод удалён")},
        {English("Local mod installed"), Russian("Локальный мод установлен")},
        {English("Mod operations are not available right now"),
         Russian("Операции с модами сейчас недоступны")},
    };
    // The index is not checked: callers pass an OwnStatus value cast to int, which must stay
    // within the table.
    return texts[status];
}

// Used by the window's sheet and by the table's own one, so both give the table the same colours.
Declarations tableLook()
{
    return {{"background-color", Palette::table},
            {"alternate-background-color", Palette::raised},
            {"color", Palette::fieldText},
            {"border", solidBorder(Palette::panelBorder)},
            {"border-radius", "5px"},
            {"selection-background-color", Palette::tableSelection},
            {"selection-color", Palette::white},
            {"font-size", "10pt"}};
}

// The padding of a cell. Qt's style sheets give a cell its padding only when its rule draws
// a box as well: without the border, only the selected row (whose rule has a background)
// would be padded, and its texts and icon would jump sideways.
Declarations itemLook()
{
    return {{"padding", "5px"}, {"border", "0"}};
}

// The colours repeat the selection colours of tableLook and tablePalette; a change to one belongs
// in all three.
Declarations selectedItemLook()
{
    return {{"background-color", Palette::tableSelection}, {"color", Palette::white}};
}

// The column widths are fixed; pinned to 9 pt, the size of the original platform's own
// font, the longest labels ("Иконка" in 68 pixels) still fit where a desktop's default font
// is larger.
Declarations headerLook()
{
    return {{"background-color", Palette::header},
            {"color", Palette::headerText},
            {"border", "0"},
            {"border-bottom", solidBorder(Palette::headerRule)},
            {"padding", "9px 7px"},
            {"font-weight", "bold"},
            {"font-size", "9pt"}};
}

// The sheet set on the window itself, reaching its children by type and object name. A widget
// renamed in buildWidgets loses its rule here without any error.
QString windowStyleSheet()
{
    StyleSheet sheet(QStringLiteral("QDialog#modsWindow"));
    sheet.scopeRule({{"background-color", Palette::background}, {"color", Palette::text}})
        .rule("QLabel", {{"background", "transparent"}, {"color", Palette::labelText}})
        .rule("QLabel#modsTitle", {{"color", Palette::accentLight}, {"font", "bold 21pt Georgia"}})
        .rule("QLabel#modDetailTitle", {{"color", Palette::headingText}, {"font", "bold 17pt Georgia"}})
        .rule({"QLabel#modDetailMeta", "QLabel#modsStatus"},
              {{"color", Palette::mutedText}, {"font-size", "10pt"}})
        .rule("QLabel#modDetailStats", {{"color", Palette::accentLight}, {"font-size", "10pt"}})
        .rule({"QLabel#modsWarning", "QLabel#modDetailWarning"}, LibraryParts::noticeBoxLook())
        .rule("QLineEdit",
              {{"background-color", Palette::panel},
               {"border", solidBorder(Palette::fieldBorder)},
               {"border-radius", "5px"},
               {"color", Palette::inputText},
               {"padding", "8px 11px"},
               {"selection-background-color", Palette::selection}})
        .rule("QLineEdit:focus", {{"border-color", Palette::accentLight}})
        .pushButtonRules(QStringLiteral("8px 14px"), {"font-weight", "bold"})
        .rule("QTableWidget", tableLook())
        .rule("QTableWidget::item", itemLook())
        .rule("QTableWidget::item:selected", selectedItemLook())
        .rule("QHeaderView::section", headerLook())
        .rule("QFrame#modsDetails", cardLook())
        .rule({"QScrollArea#modDetailsScroll", "QWidget#modDetailsContent"},
              {{"background", "transparent"}, {"border", "0"}})
        .rule("QTextEdit#modDetailDescription", LibraryParts::descriptionLook())
        .rule("QProgressBar#modDownloadBar",
              {{"background-color", Palette::field},
               {"border", solidBorder(Palette::fieldBorder)},
               {"border-radius", "4px"},
               {"height", "8px"}})
        .rule("QProgressBar#modDownloadBar::chunk", {{"background-color", Palette::accent}})
        .rule("QSplitter::handle", {{"background-color", Palette::background}, {"width", "8px"}})
        .scrollBarRules(Qt::Vertical);
    return sheet.toString();
}

// The table's own sheet. Qt lets a widget's own sheet win over one inherited from an ancestor, so
// these rules decide where both have something to say.
QString tableStyleSheet()
{
    return StyleSheet()
        .rule("QTableWidget#modsTable", tableLook())
        // No colour of its own: a colour here would paint over the warning colour of a status
        // cell; the palette's text colour is the same #eaf8f6.
        .rule("QTableWidget#modsTable::item", itemLook())
        .rule("QTableWidget#modsTable::item:selected", selectedItemLook())
        .scrollBarRules(Qt::Horizontal)
        .rule("QTableCornerButton::section", {{"background", Palette::header}, {"border", "0"}})
        .toString();
}

// Base, alternate rows, text and selection of the table, the same in every colour group, so
// that an inactive window shows its selection as an active one does.
QPalette tablePalette(QPalette palette)
{
    palette.setColor(QPalette::All, QPalette::Base, QColor(Palette::table));
    palette.setColor(QPalette::All, QPalette::AlternateBase, QColor(Palette::raised));
    palette.setColor(QPalette::All, QPalette::Text, QColor(Palette::fieldText));
    palette.setColor(QPalette::All, QPalette::Highlight, QColor(Palette::tableSelection));
    palette.setColor(QPalette::All, QPalette::HighlightedText, QColor(Palette::white));
    return palette;
}

} // namespace

// The engine is used but not owned, and has to outlive the window's use of it; the network manager
// is a child of the window and goes with it.
ModsWindow::ModsWindow(Mods *mods, QWidget *parent)
    : QDialog(parent)
    , mods(mods)
    , network(new QNetworkAccessManager(this))
{
    // The window's style sheet is scoped to this very name; under another one the background and
    // text colour would not apply.
    setObjectName(QStringLiteral("modsWindow"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setMinimumSize(780, 500);
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen there is nothing to measure, so the largest size is taken.
    resize(screen ? windowSizeFor(screen->availableGeometry().size()) : QSize(1500, 930));

    buildWidgets();
    applyLook();
    connectSignals();
    // The language member already starts as "ru", so no status text is reworded here; the call is
    // made to fill in every label and the first contents of the table.
    setLanguage(QStringLiteral("ru"));
    // Comes last, so that the status line opens with the store's error in the language just given
    // to the engine.
    if (!mods->isStateValid())
        showStateError();
}

ModsWindow::~ModsWindow() = default;

// The lower bound is applied after the margin: 1920x1040 gives 1880x1000, cut to 1500x930;
// 1366x728 gives 1326x688; 800x520 gives 760x480, raised to 780x500, which is wider than the free
// area less its margin.
QSize ModsWindow::windowSizeFor(const QSize &available)
{
    return QSize(qMin(qMax(available.width() - 40, 780), 1500),
                 qMin(qMax(available.height() - 40, 500), 930));
}

// Creates the widgets without texts, which setLanguage supplies. Those made without a parent get
// one when their layout, splitter or page stack takes them in, so each must be added somewhere to
// be owned.
void ModsWindow::buildWidgets()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 20, 22, 18);
    layout->setSpacing(14);

    modsTitle = makeLabel("modsTitle", false);
    layout->addWidget(modsTitle);

    searchField = new QLineEdit;
    searchField->setClearButtonEnabled(true);
    // Narrow enough that the three buttons beside it keep their whole texts in a window of
    // the smallest width, also in fonts wider than the original platform's.
    searchField->setMinimumWidth(200);
    installFileButton = makeButton("installFileButton");
    acknowledgeModsButton = makeButton("acknowledgeModsButton");
    acknowledgeModsButton->hide();
    refreshButton = makeButton("refreshButton");
    refreshButton->setMinimumWidth(110);
    auto *toolbar = new QHBoxLayout;
    toolbar->setSpacing(10);
    toolbar->addWidget(searchField, 1);
    toolbar->addWidget(installFileButton);
    toolbar->addWidget(acknowledgeModsButton);
    toolbar->addWidget(refreshButton);
    layout->addLayout(toolbar);

    modsTabs = new QTabBar;
    modsTabs->setObjectName(QStringLiteral("modsTabs"));
    modsTabs->setExpanding(false);
    modsTabs->setDrawBase(false);
    // The tabs get their texts in updateTabLabels. Adding the first one makes it current and emits
    // currentChanged, which must not reach updateFilter yet: the table does not exist at this
    // point, and connectSignals runs only after all widgets are made.
    for (int tab = 0; tab <= kNewsTab; ++tab)
        modsTabs->addTab(QString());
    layout->addWidget(modsTabs);

    modsWarning = makeLabel("modsWarning", true);
    modsWarning->hide();
    layout->addWidget(modsWarning);

    modsTable = new QTableWidget;
    modsTable->setObjectName(QStringLiteral("modsTable"));
    configureTable();
    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(modsTable);
    modsDetails = new SelectedModPanel(mods);
    splitter->addWidget(modsDetails);
    // The stretch factors share out width gained or lost on resizing as 3 to 2; the sizes below
    // set only the starting proportion, since the splitter scales them to the width it really has.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({690, 270});
    splitter->setStyleSheet(
        StyleSheet()
            .rule("QSplitter", {{"background", Palette::background}})
            .rule("QSplitter::handle", {{"background", Palette::background}, {"width", "8px"}})
            .toString());

    modsNews = new NewsPage(mods);

    // Page 0 holds the table with its side panel, page 1 the news. These are not tab numbers:
    // there are three tabs and two pages.
    pages = new QStackedWidget;
    pages->addWidget(splitter);
    pages->addWidget(modsNews);
    pages->setStyleSheet(
        StyleSheet().rule("QStackedWidget", {{"background", Palette::background}}).toString());
    layout->addWidget(pages, 1);

    countLabel = new QLabel;
    // Shown literally, so that no text put here is taken for markup.
    countLabel->setTextFormat(Qt::PlainText);
    modsStatus = makeLabel("modsStatus", false);
    // A long service error must not widen the window past the screen: the line is cut at the
    // window's edge instead, and its tooltip holds the whole text.
    modsStatus->setMinimumWidth(1);
    PlainToolTip::install(modsStatus);
    auto *footer = new QHBoxLayout;
    footer->addWidget(countLabel);
    footer->addStretch();
    footer->addWidget(modsStatus);
    layout->addLayout(footer);
}

void ModsWindow::configureTable()
{
    modsTable->setColumnCount(kColumnCount);
    modsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    modsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    modsTable->setSelectionMode(QAbstractItemView::SingleSelection);
    modsTable->setAlternatingRowColors(true);
    modsTable->setShowGrid(false);
    modsTable->setWordWrap(false);
    // A 52 pixel icon with the 5 pixel cell padding above and below needs 62 pixels, which fits
    // the row height of 68 set further down; a larger icon needs taller rows.
    modsTable->setIconSize(QSize(52, 52));
    // Rows change order only when the window sorts them itself.
    modsTable->setSortingEnabled(false);
    modsTable->setItemDelegate(makeCellDelegate(modsTable));

    QHeaderView *rows = modsTable->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(68);

    QHeaderView *columns = modsTable->horizontalHeader();
    // With the table's built-in sorting off, a click on a header section does no more than emit
    // sectionClicked, which connectSignals leads to sortByHeaderClick.
    columns->setSectionsClickable(true);
    columns->setSortIndicatorShown(false);
    // One width for each column but the last, 708 pixels together. The loop runs to kColumnCount -
    // 1, so another column needs another width here, or the loop reads past the array.
    const int widths[] = {68, 170, 135, 75, 90, 170};
    for (int column = 0; column < kColumnCount - 1; ++column) {
        columns->setSectionResizeMode(column, QHeaderView::Fixed);
        columns->resizeSection(column, widths[column]);
    }
    // The description fills whatever width the fixed columns leave.
    columns->setSectionResizeMode(kColumnCount - 1, QHeaderView::Stretch);
}

// Sets the window's sheet first and then the sheets and palettes of single widgets, which refine
// it. Needs all widgets to exist.
void ModsWindow::applyLook()
{
    setStyleSheet(windowStyleSheet());

    styleTabBar(modsTabs);

    modsTable->setStyleSheet(tableStyleSheet());
    // Starts from the palette the table has, so roles that tablePalette does not name keep their
    // colours. The viewport is a widget of its own and gets the same treatment.
    modsTable->setPalette(tablePalette(modsTable->palette()));
    QWidget *viewport = modsTable->viewport();
    viewport->setPalette(tablePalette(viewport->palette()));
    viewport->setStyleSheet(QStringLiteral("background-color: %1; color: %2;")
                                .arg(cssColor(Palette::table), cssColor(Palette::fieldText)));
    // After the sheet, whose polish decides the filling of a scroll area's viewport anew.
    viewport->setAutoFillBackground(true);
    modsTable->horizontalHeader()->setStyleSheet(
        StyleSheet().rule("QHeaderView::section", headerLook()).toString());

    styleLabel(modsTitle, Palette::accentLight, QStringLiteral("font: bold 21pt Georgia;"));
    styleLabel(countLabel, Palette::labelText);
    styleLabel(modsStatus, Palette::mutedText, QStringLiteral("font-size: 10pt;"));

    modsWarning->setStyleSheet(StyleSheet().rule("QLabel", LibraryParts::noticeBoxLook()).toString());

    for (QPushButton *button : {refreshButton, installFileButton, acknowledgeModsButton})
        styleButton(button);
}

// Called once: a second call would connect everything twice and run each handler twice per signal.
// Signals with arguments may lead to slots without any, as the filter and selection handlers read
// the widgets themselves.
void ModsWindow::connectSignals()
{
    connect(modsNews, &NewsPage::modRequested, this, &ModsWindow::openModDetail);
    connect(refreshButton, &QPushButton::clicked, this, &ModsWindow::reload);
    connect(installFileButton, &QPushButton::clicked, this, &ModsWindow::installFromFile);
    connect(acknowledgeModsButton, &QPushButton::clicked, this, &ModsWindow::acknowledgeNews);
    // Search text and tab count together, so a change of either goes through the same filter.
    connect(searchField, &QLineEdit::textChanged, this, &ModsWindow::updateFilter);
    connect(modsTabs, &QTabBar::currentChanged, this, &ModsWindow::updateFilter);
    connect(modsTable->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &ModsWindow::sortByHeaderClick);
    connect(modsTable, &QTableWidget::itemSelectionChanged, this, &ModsWindow::updateSelection);
    // The clicked item is not passed on; the mod is taken from the selection, as it is for the
    // panel's details button.
    connect(modsTable, &QTableWidget::itemDoubleClicked, this, [this] { openSelectedDetail(); });
    connect(modsDetails, &SelectedModPanel::detailsRequested, this, &ModsWindow::openSelectedDetail);
    connect(modsDetails, &SelectedModPanel::websiteRequested, this, &ModsWindow::openSelectedWebsite);
    // The slug is read when the button is pressed, not when the connection is made, so the action
    // concerns the mod selected at that moment.
    connect(modsDetails, &SelectedModPanel::actionRequested, this,
            [this] { performModAction(selectedSlug()); });
    connect(modsDetails, &SelectedModPanel::updateRequested, this, &ModsWindow::updateSelectedMod);
    // A new catalog and new update information both rebuild the whole table, since either can
    // change what a row shows.
    connect(mods, &Mods::catalogChanged, this, &ModsWindow::populateTable);
    connect(mods, &Mods::updatesChanged, this, &ModsWindow::populateTable);
    connect(mods, &Mods::catalogStatus, this, &ModsWindow::showCatalogStatus);
    connect(mods, &Mods::installedChanged, this, &ModsWindow::showInstalledChange);
    connect(mods, &Mods::detailReady, this, &ModsWindow::showDetail);
    // Progress messages of the engine replace whatever the status line says, a store error
    // included; the next catalog status brings such an error back.
    connect(mods, &Mods::operationStatus, this,
            [this](const QString &message) { showStatus(message); });
    connect(mods, &Mods::downloadProgress, this, &ModsWindow::showDownloadProgress);
    connect(mods, &Mods::operationFinished, this, &ModsWindow::showOperationResult);
}

QString ModsWindow::inLanguage(const BilingualText &text) const
{
    return text.in(Translator::languageOfCode(language));
}

// The language is a parameter rather than the member, because rewordedStatus needs the wording of
// the previous language as well as the new one.
QString ModsWindow::ownStatusText(OwnStatus status, const QString &language)
{
    return ownStatusPair(int(status)).in(Translator::languageOfCode(language));
}

// Finds out what a text is by comparing it with the known wordings. "Проверка каталога…" going
// from "ru" to "en" equals the Russian CheckingCatalog text and comes back as "Checking catalog…";
// a text that equals none of the four goes to the translator.
QString ModsWindow::rewordedStatus(const QString &text, const QString &from, const QString &to)
{
    // The enumerators are listed by hand: one added to OwnStatus but not here would be passed to
    // the translator as if the engine had said it.
    for (const OwnStatus status : {OwnStatus::CheckingCatalog, OwnStatus::ModDeleted, OwnStatus::LocalModInstalled,
                                   OwnStatus::OperationsUnavailable}) {
        if (text == ownStatusText(status, from))
            return ownStatusText(status, to);
    }
    return Translator::retranslated(text, Translator::languageOfCode(from), Translator::languageOfCode(to));
}

// Also serves as the first filling of all texts, so everything below the status line's rewording
// runs even when the language stays the same.
void ModsWindow::setLanguage(const QString &newLanguage)
{
    // Kept because recognising the texts on show takes the language they were worded in.
    const QString previous = language;
    // Reduces the code to one of two values, so "de" or an empty string becomes "ru" and later
    // comparisons need not allow for others.
    language = newLanguage == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("ru");
    // The engine switches before the table and the pages are refilled from it further down.
    mods->setLanguage(language);
    // What the status line says at a switch, the engine's words or the window's own, follows it.
    if (language != previous) {
        // Line and tooltip are reworded separately, each from its own present text.
        modsStatus->setText(rewordedStatus(modsStatus->text(), previous, language));
        modsStatus->setToolTip(rewordedStatus(modsStatus->toolTip(), previous, language));
        // The remembered error must change along with the line: showInstalledChange compares the
        // two, and a copy left in the old language would no longer match, so the error would stay
        // on show after the store became usable.
        shownStateError = rewordedStatus(shownStateError, previous, language);
    }

    setWindowTitle(inLanguage({English("Mods · ZEL Launcher"), Russian("Моды · ZEL Launcher")}));
    modsTitle->setText(inLanguage({English("Mod library"), Russian("Каталог модов")}));
    updateTabLabels();
    searchField->setPlaceholderText(inLanguage(
        {English("Search by name, author or description"), Russian("Поиск по названию, автору и описанию")}));

    refreshButton->setText(inLanguage({English("Refresh"), Russian("Обновить")}));
    installFileButton->setText(
        inLanguage({English("Install mod from file"), Russian("Установить мод из файла")}));
    acknowledgeModsButton->setText(inLanguage({English("Mark as seen"), Russian("Просмотрено")}));
    modsDetails->setLanguage(language);
    modsNews->setLanguage(language);

    // The card is made on first use, hence the null test. A hidden card is not told of the switch
    // here.
    if (detailDialog && detailDialog->isVisible())
        detailDialog->setLanguage(language);

    // In column order, and as many as kColumnCount.
    modsTable->setHorizontalHeaderLabels({inLanguage({English("Icon"), Russian("Иконка")}),
                                          inLanguage({English("Mod"), Russian("Мод")}),
                                          inLanguage({English("Author"), Russian("Автор")}),
                                          inLanguage({English("Version"), Russian("Версия")}),
                                          inLanguage({English("Rating"), Russian("Оценка")}),
                                          inLanguage({English("Status"), Russian("Статус")}),
                                          inLanguage({English("Description"), Russian("Описание")})});

    // With neither a catalog nor an installed mod there are no rows to make, so the summary and
    // the panel are refreshed directly. On the News tab the count of news then replaces "No mods
    // loaded" in the same label, which is why populateNews comes last.
    if (!mods->isCatalogAvailable() && mods->installedSlugs().isEmpty()) {
        countLabel->setText(inLanguage({English("No mods loaded"), Russian("Моды не загружены")}));
        updateWarnings();
        updateSelection();
        if (modsTabs->currentIndex() == kNewsTab)
            populateNews();
    } else {
        populateTable();
    }
}

// Reads the counts from the engine on each call and does not follow changes by itself, so it must
// be called again when they change.
void ModsWindow::updateTabLabels()
{
    modsTabs->setTabText(0, inLanguage({English("All mods"), Russian("Все моды")}));
    modsTabs->setTabText(1,
                         inLanguage({English("Installed (%1)"), Russian("Установленные (%1)")})
                             .arg(mods->installedSlugs().size()));
    const QString news = inLanguage({English("News"), Russian("Новости")});
    // Adds up three lists: 2 updated mods, 1 new one and 3 unread comments give "News (6)", and a
    // mod on both of the first two lists counts twice. At zero the tab shows the bare word.
    const int unread = mods->updatedMods().size() + mods->newMods().size() + mods->unreadCommentIds().size();
    modsTabs->setTabText(kNewsTab, unread > 0 ? QStringLiteral("%1 (%2)").arg(news).arg(unread) : news);
}

// Starts a check and returns without a result. The refresh button stays disabled until
// showCatalogStatus enables it, which keeps a second click from starting another check meanwhile.
void ModsWindow::reload()
{
    // The text and the disabled button come before the engine is called: an answer arriving during
    // the calls below would otherwise be overwritten, or leave the button disabled.
    showStatus(ownStatusText(OwnStatus::CheckingCatalog, language));
    refreshButton->setEnabled(false);
    updateSelection();
    // An icon that did not come may come now.
    retryFailedIcons();
    mods->refreshUpdates();
    mods->refreshCatalog();
}

QString ModsWindow::selectedSlug() const
{
    const int row = modsTable->currentRow();
    // A row can be current without being selected, or be selected and then hidden by the search or
    // the tab; in both cases no action may apply to it. Without a current row Qt gives -1.
    if (row < 0 || modsTable->isRowHidden(row) || modsTable->selectedItems().isEmpty())
        return QString();
    // The slug is kept in the item of column 1, the mod's name, so whatever fills the rows must
    // set it there. A missing item counts as no selection.
    const QTableWidgetItem *item = modsTable->item(row, 1);
    return item ? item->data(CatalogRoles::Slug).toString() : QString();
}

void ModsWindow::openSelectedDetail()
{
    // An empty slug is passed on as it is and opens nothing.
    openModDetail(selectedSlug(), false);
}

// Runs when a catalog check reports, and takes back what reload did: the button is enabled first,
// then the panel is refreshed, so that the panel sees the check as ended.
void ModsWindow::showCatalogStatus(const QString &message)
{
    // A broken mod store outweighs any news of the catalog: the player must see why nothing
    // can be installed.
    if (mods->isStateValid())
        showStatus(message);
    else
        showStateError();
    refreshButton->setEnabled(true);
    // The selected mod's detail is not asked for again: once per selection is enough, and the
    // panel asks anew when the check brought another description or version (its key).
    updateSelection();
}

// Line and tooltip are set together; a text set on the label alone would leave the tooltip with
// the previous message.
void ModsWindow::showStatus(const QString &text)
{
    modsStatus->setText(text);
    modsStatus->setToolTip(text);
}

void ModsWindow::showStateError()
{
    // Remembered before it is shown, so that showInstalledChange can later tell this error from
    // any other message in the line.
    shownStateError = mods->stateError();
    showStatus(shownStateError);
}

// The table is rebuilt in any case; the status line is touched only if it still holds the
// remembered error word for word, so a newer message is not wiped out.
void ModsWindow::showInstalledChange()
{
    populateTable();
    // The store another launcher held may have been taken over meanwhile: a state error still
    // on show gives way to what the state is now.
    if (shownStateError.isEmpty() || modsStatus->text() != shownStateError)
        return;
    if (mods->isStateValid()) {
        // Both are emptied, so the next change of the installed mods finds no error to follow and
        // leaves the line alone.
        shownStateError.clear();
        showStatus(QString());
    } else {
        // Still broken, but perhaps for another reason: the error is read anew and replaces the
        // remembered one.
        showStateError();
    }
}

void ModsWindow::showDownloadProgress(qint64 received, qint64 total)
{
    modsDetails->showProgress(received, total);
}

void ModsWindow::showNews()
{
    // Changing the tab emits currentChanged and so runs updateFilter, but nothing is emitted when
    // News is already current. The explicit call below refreshes the page in that case too.
    modsTabs->setCurrentIndex(kNewsTab);
    populateNews();
}

void ModsWindow::populateNews()
{
    // The page applies the search text itself and returns how many entries it shows; the footer
    // therefore counts what passed the search, not the whole feed.
    const int shown = modsNews->populate(searchField->text());
    countLabel->setText(inLanguage({English("News: %1"), Russian("Новостей: %1")}).arg(shown));
}
