/*
 * Builds the modal card of one catalog mod and keeps it in step with the catalog, the install
 * state and the language. The constructor makes the widgets once, mostly without text. showMod
 * then picks the slug and language, renderMod fills the widgets from the catalog entry, and a
 * later detail reply overwrites single fields through applyDetail. Pictures and comments belong to
 * the gallery and comments widgets, which use the card's network manager and are told of a new mod
 * before renderMod runs. renderMod runs again on catalog and install changes while the card is
 * visible, so it has to stay repeatable for the same slug.
 */
#include "modsui/moddetaildialog.h"

#include "mods/mods.h"
#include "modsui/entryfields.h"
#include "modsui/modcardcomments.h"
#include "modsui/modcardparts.h"
#include "modsui/modservicerequest.h"
#include "modsui/servicejson.h"
#include "modsui/wrappinglabel.h"
#include "ui/bilingualtext.h"
#include "ui/marineui.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonValue>
#include <QKeyEvent>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>
#include <QVBoxLayout>

using namespace MarineUi;
using namespace ModCardParts;
using ServiceJson::wholeCount;
using ServiceJson::wholeNumber;

// The selector names the frame, as in "QFrame#modCardHeader", because QLabel derives from QFrame:
// a bare "QFrame" rule would give every label inside the card the card's look as well.
void ModCardParts::styleCard(QFrame *frame)
{
    frame->setStyleSheet(
        StyleSheet().rule(QStringLiteral("QFrame#") + frame->objectName(), cardLook(7)).toString());
}

QFrame *ModCardParts::makeCard(const char *objectName)
{
    auto *frame = new QFrame;
    // Named before styleCard, which reads the name to build its selector.
    frame->setObjectName(QLatin1String(objectName));
    styleCard(frame);
    return frame;
}

// The label has no parent yet; the layout it is added to gives it one. The same goes for the other
// make functions here.
QLabel *ModCardParts::makeLabel(const QString &objectName, bool wordWrap)
{
    auto *label = new QLabel;
    label->setObjectName(objectName);
    label->setWordWrap(wordWrap);
    // Qt's default format guesses from the text whether it is rich text, so the format is fixed
    // before a text can be set.
    label->setTextFormat(Qt::PlainText);
    return label;
}

WrappingLabel *ModCardParts::makeWrappingLabel(const QString &objectName)
{
    auto *label = new WrappingLabel;
    label->setObjectName(objectName);
    return label;
}

// Made without a text. The card's own buttons get theirs in renderMod, so that a language switch
// replaces it.
QPushButton *ModCardParts::makeButton(const char *objectName)
{
    auto *button = new QPushButton;
    button->setObjectName(QLatin1String(objectName));
    button->setCursor(Qt::PointingHandCursor);
    // Enter never presses a button of the card: a dialog makes its first auto-default button
    // its default, and the card's first is the one that deletes the mod.
    button->setAutoDefault(false);
    styleButton(button);
    return button;
}

namespace {

// The facts card from top to bottom, with their captions.
struct Fact
{
    // Ends the object names of the row's two labels and is their key in factCaptions and
    // factValues. setFact has to be called with the same spelling, as it passes over a key it does
    // not find.
    const char *key;
    BilingualText caption;
};
// The order here is the order on the card. A new row also needs a setFact call in renderMod, or
// its value stays blank, and its key must differ from the others, since the maps hold one label
// for each key.
const Fact kFacts[] = {
    {"version", {Russian("Версия"), English("Version")}},
    {"gameVersion", {Russian("Версия игры"), English("Game version")}},
    {"newGame", {Russian("Новая игра"), English("New game")}},
    {"currentGameVersion", {Russian("Актуальная версия игры"), English("Current game version")}},
    {"localGameVersion", {Russian("Установленная игра"), English("Installed game")}},
    {"gameStatus", {Russian("Совместимость"), English("Compatibility")}},
    {"author", {Russian("Автор"), English("Author")}},
    {"date", {Russian("Добавлен"), English("Added")}},
    {"dateEdited", {Russian("Изменён"), English("Modified")}},
    {"downloads", {Russian("Скачиваний"), English("Downloads")}}};

// The date part of the service's "2024-02-03T10:00:00".
QString datePart(const QJsonValue &value)
{
    // Takes "2024-02-03" from the example. A value that is missing or not a string reads as empty,
    // which the callers show as a dash.
    return value.toString().left(10);
}

} // namespace

// The three steps at the end depend on their order: the signals are connected to widgets that
// buildWidgets has made, and the labels are updated once the connections exist.
ModDetailDialog::ModDetailDialog(Mods *mods, QWidget *parent)
    : QDialog(parent)
    , mods(mods)
    , network(new QNetworkAccessManager(this))
{
    setObjectName(QStringLiteral("modDetailDialog"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);
    // The same floor that cardSizeFor keeps, so the size asked for below is never under the
    // minimum.
    setMinimumSize(780, 520);
    // A screen scaled up (1366x768 at 125 % has 614 pixels of height) would lose the card's
    // bottom below its edge.
    const QScreen *screen = QGuiApplication::primaryScreen();
    resize(screen ? cardSizeFor(screen->availableGeometry().size()) : QSize(980, 680));
    setStyleSheet(StyleSheet(QStringLiteral("QDialog#modDetailDialog"))
                      .scopeRule({{"background-color", Palette::background}, {"color", Palette::fieldText}})
                      .toString());

    buildWidgets();
    connectSignals();
    // The tabs get their texts only in answer to the comments' labelsUpdated signal. Were this
    // called before connectSignals, both tabs would stay blank until the next update.
    comments->updateLabels();
}

ModDetailDialog::~ModDetailDialog() = default;

// Builds the page from top to bottom: header, new game notice, tabs, then the two tab pages, of
// which one is visible at a time. The scroll area comes first because the comments widget is
// handed it, and the event filter goes in last because eventFilter uses the gallery that
// buildDescriptionPage makes.
void ModDetailDialog::buildWidgets()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 14, 20, 16);
    layout->setSpacing(10);

    scrollArea = new QScrollArea;
    scrollArea->setObjectName(QStringLiteral("modCardScroll"));
    // Lets the page follow the width of the view, on which the wrapping of its labels depends.
    scrollArea->setWidgetResizable(true);
    scrollArea->setFrameShape(QFrame::NoFrame);
    // The page is as wide as the view: everything on it wraps or shrinks to fit.
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setStyleSheet(StyleSheet()
                                  .rule("QScrollArea", {{"background", "transparent"}, {"border", "0"}})
                                  .scrollBarRules(Qt::Vertical)
                                  .toString());
    layout->addWidget(scrollArea, 1);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("modCardContent"));
    // Tied to the page's own name: a plain "background: transparent" would pass down to the
    // widgets on the page.
    content->setStyleSheet(
        StyleSheet().rule("QWidget#modCardContent", {{"background", "transparent"}}).toString());
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(14);

    column->addWidget(buildHeader());

    newGameNotice = makeWrappingLabel(QStringLiteral("modCardNewGameNotice"));
    newGameNotice->setStyleSheet(StyleSheet()
                                     .rule("QLabel#modCardNewGameNotice",
                                           {{"background-color", Palette::cautionBox},
                                            {"color", Palette::cautionBoxText},
                                            {"border", solidBorder(Palette::cautionBoxBorder)},
                                            {"border-radius", "6px"},
                                            {"padding", "12px"},
                                            {"font-size", "11pt"}})
                                     .toString());
    newGameNotice->hide();
    column->addWidget(newGameNotice);

    tabs = new QTabBar;
    tabs->setObjectName(QStringLiteral("modCardTabs"));
    tabs->setExpanding(false);
    tabs->setDrawBase(false);
    // Their texts come with the comment total.
    tabs->addTab(QString());
    // Tab 0 is the description and tab 1 the comments; switchTab and showComments rely on these
    // numbers. Adding the first tab makes it current and emits currentChanged, which does nothing
    // yet because connectSignals has not run.
    tabs->addTab(QString());
    styleTabBar(tabs);
    column->addWidget(tabs);

    descriptionView = buildDescriptionPage();
    column->addWidget(descriptionView);
    commentsView = buildCommentsPage();
    // Tab 0 is current from the start without switchTab having run, so the second page is hidden
    // by hand; otherwise both would show one below the other.
    commentsView->hide();
    column->addWidget(commentsView);

    scrollArea->setWidget(content);
    // The gallery steps with Left and Right wherever the focus is on the page.
    scrollArea->installEventFilter(this);
}

// The icon and the button column keep their widths and the texts between them take the rest, so a
// long title wraps instead of pushing the buttons out.
QWidget *ModDetailDialog::buildHeader()
{
    QFrame *header = makeCard("modCardHeader");
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 18, 20, 18);
    row->setSpacing(18);

    iconLabel = makeLabel(QStringLiteral("modCardIcon"));
    // Fixed because showIcon and the placeholder are scaled to this label's size: a label that
    // grew with its picture would change the target for the next one.
    iconLabel->setFixedSize(86, 86);
    iconLabel->setAlignment(Qt::AlignCenter);
    iconLabel->setStyleSheet(StyleSheet()
                                 .rule("QLabel",
                                       {{"background-color", Palette::pictureWell},
                                        {"border", solidBorder(Palette::pictureWellBorder)},
                                        {"border-radius", "6px"}})
                                 .toString());
    row->addWidget(iconLabel);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(5);
    eyebrowLabel = makeLabel(QStringLiteral("modCardEyebrow"));
    styleLabel(eyebrowLabel, Palette::accentLight, QStringLiteral("font: bold 9pt Segoe UI;"));
    titleLabel = makeWrappingLabel(QStringLiteral("modCardTitle"));
    styleLabel(titleLabel, Palette::titleText, QStringLiteral("font: bold 23pt Georgia;"));
    metaLabel = makeWrappingLabel(QStringLiteral("modCardMeta"));
    styleLabel(metaLabel, Palette::mutedText, QStringLiteral("font-size: 10pt;"));
    texts->addWidget(eyebrowLabel);
    texts->addWidget(titleLabel);
    texts->addWidget(metaLabel);
    row->addLayout(texts, 1);

    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(8);
    actionButton = makeButton("modCardAction");
    filesButton = makeButton("modCardFiles");
    websiteButton = makeButton("modCardWebsite");
    buttons->addWidget(actionButton);
    buttons->addWidget(filesButton);
    buttons->addWidget(websiteButton);
    // Keeps the three buttons together at the top when a wrapped title makes the header taller.
    buttons->addStretch();
    row->addLayout(buttons, 0);
    return header;
}

// The gallery stands above the description in a left column that takes the spare width, the facts
// card sits to the right, and the rating runs across below both. When the gallery hides itself for
// a mod without screenshots, the description moves up into its place.
QWidget *ModDetailDialog::buildDescriptionPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    auto *left = new QVBoxLayout;
    left->setSpacing(14);
    // Uses the card's network manager, which the constructor has made before any widget. The
    // layout gives the gallery its parent.
    gallery = new ModCardGallery(mods, network);
    left->addWidget(gallery);

    QFrame *description = makeCard("modCardDescription");
    auto *descriptionLayout = new QVBoxLayout(description);
    descriptionLayout->setContentsMargins(18, 16, 18, 18);
    descriptionLayout->setSpacing(8);
    descriptionTitle = makeLabel(QStringLiteral("modCardDescriptionTitle"));
    styleLabel(descriptionTitle, Palette::accentLight, sectionFont());
    descriptionText = new QTextEdit;
    descriptionText->setObjectName(QStringLiteral("modCardDescriptionText"));
    descriptionText->setReadOnly(true);
    descriptionText->setMinimumHeight(170);
    // A word wider than the box (an address, say) breaks instead of scrolling sideways.
    descriptionText->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    descriptionText->setStyleSheet(StyleSheet()
                                       .rule("QTextEdit",
                                             {{"background-color", Palette::field},
                                              {"color", Palette::fieldText},
                                              {"border", solidBorder(Palette::quietBorder)},
                                              {"border-radius", "5px"},
                                              {"padding", "9px"},
                                              {"font-size", "11pt"},
                                              {"selection-background-color", Palette::selection}})
                                       .toString());
    descriptionLayout->addWidget(descriptionTitle);
    descriptionLayout->addWidget(descriptionText);
    left->addWidget(description);

    row->addLayout(left, 1);
    // Aligned to the top so that the card keeps its own height; otherwise it would be stretched to
    // the height of the gallery and description beside it.
    row->addWidget(buildFactsCard(), 0, Qt::AlignTop);
    layout->addLayout(row);

    QFrame *rating = makeCard("modCardRating");
    auto *ratingLayout = new QVBoxLayout(rating);
    ratingLayout->setContentsMargins(18, 14, 18, 16);
    ratingTitle = makeLabel(QStringLiteral("modCardRatingTitle"));
    styleLabel(ratingTitle, Palette::accentLight, sectionFont());
    // Wraps, unlike the other headings' lines: the counters are the service's and as long
    // as it makes them.
    ratingSummary = makeWrappingLabel(QStringLiteral("modCardRatingSummary"));
    styleLabel(ratingSummary, Palette::fieldText, QStringLiteral("font-size: 11pt;"));
    ratingLayout->addWidget(ratingTitle);
    ratingLayout->addWidget(ratingSummary);
    layout->addWidget(rating);
    return page;
}

// Makes a caption and a value label for each row of kFacts and files both under the row's key.
// renderMod uses the captions without a null check, so every row has to be entered here.
QWidget *ModDetailDialog::buildFactsCard()
{
    QFrame *facts = makeCard("modCardFacts");
    facts->setFixedWidth(252);
    auto *layout = new QVBoxLayout(facts);
    layout->setContentsMargins(16, 16, 16, 18);
    layout->setSpacing(9);
    factsTitle = makeLabel(QStringLiteral("modCardFactsTitle"));
    styleLabel(factsTitle, Palette::accentLight, sectionFont());
    layout->addWidget(factsTitle);

    for (const Fact &fact : kFacts) {
        const QString key = QLatin1String(fact.key);
        auto *pair = new QVBoxLayout;
        pair->setSpacing(2);
        QLabel *caption = makeLabel(QStringLiteral("modCardFactCaption_") + key);
        styleLabel(caption, Palette::captionText, QStringLiteral("font-size: 9pt;"));
        // The card's 252 pixels less its two side margins of 16 leave at most 220 for a value, so
        // long ones have to wrap.
        QLabel *value = makeWrappingLabel(QStringLiteral("modCardFactValue_") + key);
        styleLabel(value, Palette::fieldText, QStringLiteral("font-size: 10pt;"));
        pair->addWidget(caption);
        pair->addWidget(value);
        layout->addLayout(pair);
        factCaptions.insert(key, caption);
        factValues.insert(key, value);
    }
    layout->addStretch();
    return facts;
}

QWidget *ModDetailDialog::buildCommentsPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->setSpacing(12);
    // The scroll area is passed in from here, so it must already exist when this page is built.
    comments = new ModCardComments(mods, network, scrollArea);
    layout->addWidget(comments);
    layout->addStretch();
    return page;
}

// Called once, after the widgets exist. With the card as context object, the connections to mods
// end when the card is destroyed, even if mods lives on.
void ModDetailDialog::connectSignals()
{
    connect(actionButton, &QPushButton::clicked, this, [this] { runAction(); });
    connect(filesButton, &QPushButton::clicked, this, [this] { showFileList(); });
    connect(websiteButton, &QPushButton::clicked, this, [this] { openWebsite(); });
    connect(tabs, &QTabBar::currentChanged, this, [this](int index) { switchTab(index); });
    connect(comments, &ModCardComments::labelsUpdated, this, [this] { updateTabTexts(); });
    connect(gallery, &ModCardGallery::iconArrived, this, [this](const QPixmap &icon) { showIcon(icon); });
    // A reply may come after the user has moved on. If a mod is opened in Russian and the card is
    // then switched to English, the Russian reply no longer matches and is dropped, as is one for
    // another slug. A detail that carries no description_lang is dropped too.
    connect(mods, &Mods::detailReady, this, [this](const QString &detailSlug, const QJsonObject &detail) {
        if (detailSlug == slug && detail.value(QLatin1String("description_lang")).toString() == language)
            applyDetail(detail);
    });
    // A hidden card is skipped at no loss, since showMod renders afresh before it shows the card.
    const auto rerender = [this] {
        if (isVisible() && !slug.isEmpty())
            renderMod();
    };
    connect(mods, &Mods::catalogChanged, this, rerender);
    connect(mods, &Mods::installedChanged, this, rerender);
}

QString ModDetailDialog::labelText(const QString &russian, const QString &english) const
{
    return inLanguage({Russian(russian), English(english)});
}

QString ModDetailDialog::inLanguage(const BilingualText &text) const
{
    return text.in(Translator::languageOfCode(language));
}

// A slug the catalog does not hold changes nothing and does not open the card. Otherwise the slug
// and language are set first, because the rendering and the signal handlers read them from the
// members.
void ModDetailDialog::showMod(const QString &newSlug, const QString &newLanguage)
{
    if (!mods->catalog().contains(newSlug))
        return;
    // Another mod's pictures must never show, not even for a moment; those still on their way
    // would only hold the new mod's turn.
    gallery->setMod(newSlug);
    slug = newSlug;
    language = newLanguage == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("ru");
    gallery->setLanguage(language);

    // Reset before anything is rendered, so that renderMod's comment total is offered to the new
    // mod's state and not to the previous one's.
    comments->reset(slug);
    comments->setLanguage(language);
    // If the comments tab was open, this runs switchTab, which brings the description page back.
    // The new mod's comments are then loaded only when their tab is opened.
    tabs->setCurrentIndex(0);
    renderMod();
    // Asked for after renderMod, so that the reply lands on top of the catalog's values and is not
    // overwritten by them.
    mods->requestDetail(slug, language);

    show();
    raise();
    activateWindow();
}

// Before a mod has been shown only the code is stored; showMod hands the language to the gallery
// and the comments.
void ModDetailDialog::setLanguage(const QString &newLanguage)
{
    // Any code but "en" becomes "ru". The detailReady handler compares this value with the reply's
    // language exactly, so it has to be one of the two codes.
    language = newLanguage == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("ru");
    if (slug.isEmpty())
        return;
    gallery->setLanguage(language);
    renderMod();
    comments->setLanguage(language);
    // The detail holds text in one language, so the reply from before the switch cannot be used
    // again.
    mods->requestDetail(slug, language);
}

// Replaces the handler set before. An empty one is allowed: runAction then does nothing.
void ModDetailDialog::setActionHandler(std::function<void(const QString &)> handler)
{
    actionHandler = std::move(handler);
}

// Goes through the tab bar so that switchTab swaps the pages and loads the comments. With the tab
// already current, no signal comes and nothing happens.
void ModDetailDialog::showComments()
{
    tabs->setCurrentIndex(1);
}

// The handler gets the slug alone. Whether the button read install or delete is not passed on, so
// the receiver has to go by the install state.
void ModDetailDialog::runAction()
{
    // A click that reached a button disabled meanwhile (an operation started) does nothing.
    if (!actionHandler || slug.isEmpty() || !actionButton->isEnabled())
        return;
    // Copies: the handler may show another mod or set another handler while it runs.
    const auto handler = actionHandler;
    const QString shown = slug;
    handler(shown);
}

void ModDetailDialog::openWebsite()
{
    if (slug.isEmpty())
        return;
    const QUrl page = ModServiceRequest::detailPageUrl(mods->catalogUrl(), slug);
    // An empty address means there is no page to open, and the click then does nothing.
    if (!page.isEmpty())
        QDesktopServices::openUrl(page);
}

// Runs on a change of tab, by a click or from code. Both pages stay built and only their
// visibility changes.
void ModDetailDialog::switchTab(int index)
{
    descriptionView->setVisible(index == 0);
    commentsView->setVisible(index == 1);
    // The pages share one scroll area, so the offset of a long description would otherwise carry
    // over into the comments.
    scrollArea->verticalScrollBar()->setValue(0);
    // Comments are fetched when their tab is first opened, not with the card. Going back and forth
    // between the tabs sends no second request while a page is loaded or on its way.
    if (index == 1 && !comments->loadedOrLoading() && !slug.isEmpty())
        comments->request(1);
}

QString ModDetailDialog::localized(const QJsonObject &object, const QString &key) const
{
    return EntryFields::localized(object, key, language);
}

// A value of blanks only becomes the dash, while any other is shown as it came: "  " gives "—" and
// " 1.2" keeps its leading space.
void ModDetailDialog::setFact(const QString &key, const QString &value)
{
    QLabel *label = factValues.value(key);
    if (label)
        label->setText(value.trimmed().isEmpty() ? dash() : value);
}

// Fitted into the 86 x 86 label with the aspect kept: a 172 x 86 picture becomes 86 x 43 and the
// label centres it. Smaller pictures are scaled up the same way.
void ModDetailDialog::showIcon(const QPixmap &pixmap)
{
    iconLabel->setPixmap(pixmap.scaled(iconLabel->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Sets both places at once, so that the image viewer's title follows when applyDetail replaces the
// catalog's name.
void ModDetailDialog::showTitle(const QString &title)
{
    titleLabel->setText(title);
    gallery->setViewerTitle(title);
}

void ModDetailDialog::updateTabTexts()
{
    tabs->setTabText(0, inLanguage({Russian("Описание"), English("Description")}));
    tabs->setTabText(
        1,
        inLanguage({Russian("Комментарии (%1)"), English("Comments (%1)")}).arg(comments->totalComments()));
}

QSize ModDetailDialog::cardSizeFor(const QSize &available)
{
    // The margin of 40 is taken off first, then the floor applies, then the cap. A free area of
    // 1093 x 614 gives 980 x 574: 1053 is capped, 574 lies between 520 and 680. One of 800 x 500
    // gives 780 x 520, since the floor wins even where the screen is smaller.
    return QSize(qMin(980, qMax(available.width() - 40, 780)), qMin(680, qMax(available.height() - 40, 520)));
}

QSize ModDetailDialog::viewerSizeFor(const QSize &available)
{
    return ModCardGallery::viewerSizeFor(available);
}

// Returning true ends the event here. stepImages refuses other keys, and Left and Right too when
// the mod has no screenshots, so those still reach the scroll area.
bool ModDetailDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The page's scroll area takes Left and Right for scrolling sideways, and every key it
    // is handed on its way up from a widget of the page, before the card would see them: it
    // hands them to the gallery first. (Inside the gallery its shortcuts take them.)
    if (watched == scrollArea && event->type() == QEvent::KeyPress
        && gallery->stepImages(static_cast<QKeyEvent *>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

// Receives the keys that the focused widget and its parents left unused. QDialog's own handler
// clicks the default button on Enter, so Enter must not get as far as the call at the end.
void ModDetailDialog::keyPressEvent(QKeyEvent *event)
{
    if (gallery->stepImages(event))
        return;
    // Enter means nothing to the card as a whole: a default button, wherever one came from,
    // is never pressed by it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    // Escape among them, which closes the card.
    QDialog::keyPressEvent(event);
}

// The comparison is exact. An empty, missing or new status falls through to "unknown" instead of
// being shown raw.
QString ModDetailDialog::gameStatusText(const QString &status) const
{
    if (status == QLatin1String("current"))
        return inLanguage({Russian("Актуален"), English("Current")});
    if (status == QLatin1String("outdated"))
        return inLanguage({Russian("Устарел"), English("Outdated")});
    if (status == QLatin1String("future"))
        return inLanguage({Russian("Для будущей версии"), English("For a future game version")});
    return inLanguage({Russian("Совместимость неизвестна"), English("Compatibility unknown")});
}

// Takes either the catalog entry or the detail, as both carry the three counters under the same
// names. An average of 4.666 reads "4.7", and a missing one "0.0".
void ModDetailDialog::setRatingLine(const QJsonObject &counters)
{
    // One digit after a point whatever the locale: the line reads the same in both languages.
    const QString average =
        QString::number(counters.value(QLatin1String("rating_average")).toDouble(), 'f', 1);
    // Chained arg calls will do here because the inserted values are numbers and cannot contain a
    // "%2" for the next call to replace, unlike the author's name in renderMod.
    ratingSummary->setText(inLanguage({Russian("★ %1 / 5   ·   Оценок: %2   ·   Отзывов: %3"),
                                       English("★ %1 / 5   ·   %2 ratings   ·   %3 reviews")})
                               .arg(average)
                               .arg(wholeNumber(counters.value(QLatin1String("rating_count"))))
                               .arg(wholeNumber(counters.value(QLatin1String("review_count")))));
}

// Fills the whole card from the catalog entry, the state held by mods, the slug and the language.
// Every text is set again on each run, which is how a language switch reaches the widgets.
void ModDetailDialog::renderMod()
{
    const QJsonObject entry = mods->catalog().value(slug).toObject();
    // The mod left the catalog: what the card shows stays as it was.
    if (entry.isEmpty())
        return;

    const QString name = localized(entry, QStringLiteral("name"));
    // An entry without a usable name is shown under its slug, so the title and the window caption
    // are not left blank.
    const QString display = name.isEmpty() ? slug : name;
    setWindowTitle(display + QStringLiteral(" · ZEL Launcher"));

    actionButton->setText(mods->isInstalled(slug)
                              ? inLanguage({Russian("Удалить"), English("Delete")})
                              : inLanguage({Russian("Установить мод"), English("Install mod")}));
    // Off while an operation runs, while operations are suspended, or while the install state is
    // not valid. The value holds until the next render, which installedChanged and catalogChanged
    // trigger on a visible card.
    actionButton->setEnabled(!mods->isBusy() && !mods->operationsSuspended() && mods->isStateValid());

    filesButton->setText(inLanguage({Russian("Показать список файлов"), English("Show file list")}));
    websiteButton->setText(inLanguage({Russian("Открыть на сайте"), English("View on website")}));
    eyebrowLabel->setText(inLanguage({Russian("МОДИФИКАЦИЯ ZELMORA"), English("ZELMORA MOD")}));
    showTitle(display);

    const QString version = entry.value(QLatin1String("version")).toString();
    const QString author = entry.value(QLatin1String("author")).toString();
    const QString added = datePart(entry.value(QLatin1String("date_added")));
    const QString edited = datePart(entry.value(QLatin1String("date_edited")));
    // One pass: a "%2" in an author's name stays as it was typed.
    metaLabel->setText(
        inLanguage({Russian("Версия: %1   ·   Добавлен: %2   ·   Изменён: %3   ·   Автор: %4"),
                    English("Version: %1   ·   Added: %2   ·   Modified: %3   ·   Author: %4")})
            .arg(version, added.isEmpty() ? dash() : added, edited.isEmpty() ? dash() : edited, author));

    // Only a JSON true: a 1 or a "true" from a careless service is no demand.
    const bool newGame = entry.value(QLatin1String("requires_new_game")) == QJsonValue(true);
    // Set even when the notice stays hidden, so its text is already in the right language once it
    // shows.
    newGameNotice->setText(inLanguage(
        {Russian("Для этого мода требуется начать новую игру. Существующие сохранения могут не работать."),
         English("This mod requires a new game. Existing saves may not work.")}));
    newGameNotice->setVisible(newGame);

    descriptionTitle->setText(inLanguage({Russian("Описание"), English("Description")}));
    factsTitle->setText(inLanguage({Russian("Сведения о моде"), English("Mod details")}));
    ratingTitle->setText(inLanguage({Russian("Оценки и отзывы"), English("Ratings and reviews")}));

    for (const Fact &fact : kFacts)
        factCaptions.value(QLatin1String(fact.key))->setText(inLanguage(fact.caption));
    setFact(QStringLiteral("version"), version);
    setFact(QStringLiteral("gameVersion"), entry.value(QLatin1String("game_version")).toString());
    setFact(QStringLiteral("newGame"),
            newGame ? inLanguage({Russian("Требуется"), English("Required")})
                    : inLanguage({Russian("Не требуется"), English("Not required")}));
    setFact(QStringLiteral("currentGameVersion"),
            entry.value(QLatin1String("current_game_version")).toString());
    // Comes from the local installation and not from the entry, so it is the same for whichever
    // mod is shown.
    setFact(QStringLiteral("localGameVersion"), mods->localGameVersion());
    setFact(QStringLiteral("gameStatus"),
            gameStatusText(entry.value(QLatin1String("game_status")).toString()));
    setFact(QStringLiteral("author"), author);
    setFact(QStringLiteral("date"), added);
    setFact(QStringLiteral("dateEdited"), edited);
    // QString::number writes plain digits without group separators, in both languages alike.
    setFact(QStringLiteral("downloads"),
            QString::number(wholeNumber(entry.value(QLatin1String("downloads")))));

    setRatingLine(entry);

    // Once a comment page has arrived its total outranks the catalog's.
    comments->takeTotal(wholeCount(entry.value(QLatin1String("comment_count"))));
    // Called whatever takeTotal answers, since the language may have changed while the total
    // stayed the same; applyDetail updates only when the total was taken.
    comments->updateLabels();

    setDescription(localized(entry, QStringLiteral("description")));

    // Decided before showPictures asks for the icon. A cached icon shows at once; otherwise the
    // placeholder stands until iconArrived replaces it, or stays when the download fails.
    const QString icon = gallery->iconName();
    if (!icon.isEmpty() && gallery->hasPicture(icon))
        showIcon(gallery->picture(icon));
    else
        iconLabel->setPixmap(placeholderIcon(iconLabel->size()));

    QStringList images;
    for (const QJsonValue &image : entry.value(QLatin1String("images")).toArray()) {
        // An element that is not a string reads as empty and is dropped, so one bad element does
        // not cost the others. Order and duplicates are kept.
        const QString imageName = image.toString();
        if (!imageName.isEmpty())
            images.append(imageName);
    }
    // Called on every render. The gallery compares the list with its own and keeps the selected
    // screenshot when the two are equal, so an install or language change does not jump back to
    // the first.
    gallery->showPictures(images);
}

// Lays the detail over what renderMod has put up. The caller has already checked slug and
// language. A field the detail lacks leaves the catalog's value standing, which is why each one is
// tested first.
void ModDetailDialog::applyDetail(const QJsonObject &detail)
{
    const QString name = detail.value(QLatin1String("name")).toString().trimmed();
    // An empty name or description counts as absent. The facts below go by the key alone: a
    // date_edited that is present but empty replaces the catalog's date with a dash.
    if (!name.isEmpty())
        showTitle(name);
    const QString description = detail.value(QLatin1String("description")).toString();
    if (!description.isEmpty())
        setDescription(description);

    if (detail.contains(QLatin1String("downloads")))
        setFact(QStringLiteral("downloads"),
                QString::number(wholeNumber(detail.value(QLatin1String("downloads")))));
    if (detail.contains(QLatin1String("date_edited")))
        setFact(QStringLiteral("dateEdited"), datePart(detail.value(QLatin1String("date_edited"))));
    if (detail.contains(QLatin1String("game_version")))
        setFact(QStringLiteral("gameVersion"), detail.value(QLatin1String("game_version")).toString());
    if (detail.contains(QLatin1String("current_game_version")))
        setFact(QStringLiteral("currentGameVersion"),
                detail.value(QLatin1String("current_game_version")).toString());

    // The average decides for the whole line: when it is present, both counts are read from the
    // detail too and not from the catalog entry.
    if (detail.contains(QLatin1String("rating_average")))
        setRatingLine(detail);

    // The key is tested first, so that a detail without a count does not offer takeTotal a total
    // made from a missing value.
    if (detail.contains(QLatin1String("comment_count"))
        && comments->takeTotal(wholeCount(detail.value(QLatin1String("comment_count")))))
        comments->updateLabels();
}

// With a patch "a" and a merge warning "W", the text "T" becomes the patch line, a blank line,
// "W", a blank line, "T". Both notes are read from mods at each call, so the description given
// here must be the mod's own text without them.
void ModDetailDialog::setDescription(const QString &description)
{
    // Each note goes in front of what is there, so the last one stands first: the patch line,
    // then the merge warning, then the mod's own text.
    QString text = description;
    const QString warning = mods->automaticMergeWarning(slug);
    if (!warning.isEmpty())
        text = warning + QStringLiteral("\n\n") + text;
    // All active patches share one line, joined as "a, b".
    const QStringList patches = mods->activeCompatibilityPatches(slug);
    if (!patches.isEmpty())
        text = inLanguage({Russian("Установлен патч совместимости: %1"),
                           English("Compatibility patch installed: %1")})
                   .arg(patches.join(QStringLiteral(", ")))
            + QStringLiteral("\n\n") + text;

    showPlainText(descriptionText, text, Palette::fieldText);
}

QPixmap ModDetailDialog::placeholderIcon(const QSize &size)
{
    QPixmap pixmap(size);
    if (size.isEmpty())
        return pixmap;
    // A new pixmap's contents are undefined, and the disc leaves the corners uncovered, so it is
    // cleared first.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 64 x 64 grid; pen widths scale with it.
    painter.scale(size.width() / 64.0, size.height() / 64.0);

    const auto pen = [](QRgb color, qreal width, Qt::PenCapStyle cap, Qt::PenJoinStyle join) {
        // QColor ignores the alpha of a QRgb, so the lines come out opaque whatever the palette
        // value holds there.
        return QPen(QColor(color), width, Qt::SolidLine, cap, join);
    };

    // The badge's disc and ring, as on the language button.
    painter.setPen(pen(Palette::accent, 2, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(QColor(Palette::badgeDisc));
    painter.drawEllipse(QRectF(3, 3, 58, 58));
    painter.setPen(pen(Palette::badgeRing, 1, Qt::SquareCap, Qt::BevelJoin));
    // From here on only outlines are drawn; with the disc's brush still set, the ring and the
    // crate would be filled.
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(7, 7, 50, 50));

    // The glyph: a crate with its lid and clasp, two boards stacked above it.
    painter.setPen(pen(Palette::badgeGlyph, 3, Qt::RoundCap, Qt::RoundJoin));
    painter.drawRoundedRect(QRectF(17, 25, 30, 22), 2, 2);
    // The lid's edge runs from side to side of the crate, whose x goes from 17 to 17 + 30 = 47.
    // The clasp below hangs from its middle, at 32.
    painter.drawLine(QPointF(17, 32), QPointF(47, 32));
    painter.drawLine(QPointF(32, 32), QPointF(32, 40));

    painter.setPen(pen(Palette::accent, 2, Qt::RoundCap, Qt::BevelJoin));
    painter.drawLine(QPointF(21, 20), QPointF(43, 20));
    painter.drawLine(QPointF(23, 17), QPointF(41, 17));
    // Ended by hand because the painter would otherwise still be active on the pixmap while it is
    // being returned.
    painter.end();
    return pixmap;
}
