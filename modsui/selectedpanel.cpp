// The side panel of the mod library window: the selected mod's texts and warnings, the
// buttons offered for it, its detail document, and the download bar.

#include "modsui/selectedpanel.h"

#include "mods/mods.h"
#include "modsui/entryfields.h"
#include "modsui/libraryparts.h"
#include "modsui/modwarnings.h"
#include "modsui/plaintooltip.h"
#include "ui/bilingualtext.h"
#include "ui/marineui.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>

#include <limits>

namespace {

using namespace MarineUi;
using EntryFields::text;
using EntryFields::wholeCount;
using LibraryParts::makeButton;
using LibraryParts::makeWrappingLabel;

const QChar kKeySeparator(0x1f);
const QLatin1String kFuture("future");

} // namespace

SelectedModPanel::SelectedModPanel(Mods *mods, QWidget *parent)
    : QFrame(parent)
    , mods(mods)
{
    setObjectName(QStringLiteral("modsDetails"));
    setMinimumWidth(260);
    // What the panel holds for a mod with its warnings is taller than a small window: its
    // texts scroll rather than squeezing below their height, while the buttons stay below
    // them, always in view.
    content = new QWidget;
    content->setObjectName(QStringLiteral("modDetailsContent"));
    auto *texts = new QVBoxLayout(content);
    texts->setContentsMargins(20, 18, 20, 0);
    texts->setSpacing(12);
    scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("modDetailsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // In the smallest window the buttons take what the panel has, and the texts a line.
    scroll->setMinimumHeight(40);

    modDetailTitle = makeWrappingLabel("modDetailTitle");
    modDetailMeta = makeWrappingLabel("modDetailMeta");
    modDetailStats = makeWrappingLabel("modDetailStats");
    modDetailWarning = makeWrappingLabel("modDetailWarning");
    modDetailWarning->hide();
    modDetailDescription = new QTextEdit;
    modDetailDescription->setObjectName(QStringLiteral("modDetailDescription"));
    modDetailDescription->setReadOnly(true);
    modDetailDescription->setFrameShape(QFrame::NoFrame);
    // A few lines of the description stay readable where the texts scroll.
    modDetailDescription->setMinimumHeight(110);
    modDownloadBar = new QProgressBar;
    modDownloadBar->setObjectName(QStringLiteral("modDownloadBar"));
    modDownloadBar->setTextVisible(false);
    modDownloadBar->hide();
    MarineUi::stopBusyAnimationWhenDone(modDownloadBar);
    modMoreButton = makeButton("modMoreButton");
    modMoreButton->setEnabled(false);
    modActionButton = makeButton("modActionButton");
    modActionButton->setEnabled(false);
    modUpdateButton = makeButton("modUpdateButton");
    modUpdateButton->hide();
    PlainToolTip::install(modUpdateButton);
    siteButton = makeButton("siteButton");
    siteButton->setEnabled(false);

    texts->addWidget(modDetailTitle);
    texts->addWidget(modDetailMeta);
    texts->addWidget(modDetailStats);
    texts->addWidget(modDetailWarning);
    texts->addWidget(modDetailDescription, 1);
    scroll->setWidget(content);

    auto *actions = new QVBoxLayout;
    actions->setContentsMargins(20, 0, 20, 0);
    actions->setSpacing(12);
    actions->addWidget(modDownloadBar);
    actions->addWidget(modMoreButton);
    actions->addWidget(modActionButton);
    actions->addWidget(modUpdateButton);
    actions->addWidget(siteButton);

    // Inside the frame's border, so that the texts' scrolling never paints over it.
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(1, 1, 1, 18);
    frame->setSpacing(12);
    frame->addWidget(scroll, 1);
    frame->addLayout(actions);

    applyLook();

    connect(modMoreButton, &QPushButton::clicked, this, &SelectedModPanel::detailsRequested);
    connect(siteButton, &QPushButton::clicked, this, &SelectedModPanel::websiteRequested);
    connect(modActionButton, &QPushButton::clicked, this, &SelectedModPanel::actionRequested);
    connect(modUpdateButton, &QPushButton::clicked, this, &SelectedModPanel::updateRequested);
}

void SelectedModPanel::applyLook()
{
    QPalette description = modDetailDescription->palette();
    description.setColor(QPalette::Base, QColor(Palette::field));
    description.setColor(QPalette::Text, QColor(Palette::fieldText));
    modDetailDescription->setPalette(description);
    modDetailDescription->setStyleSheet(
        StyleSheet().rule("QTextEdit", LibraryParts::descriptionLook()).toString());

    setStyleSheet(StyleSheet().rule("QFrame#modsDetails", cardLook()).toString());
    // The texts' scroll area shows the panel through it, whatever window holds the panel: its
    // viewport and page are filled with the panel's own colour, not with the palette a parent
    // window hands down, and its scroll bar is the look's.
    scroll->setStyleSheet(StyleSheet()
                              .rule("QScrollArea", {{"background-color", Palette::panel}, {"border", "0"}})
                              .scrollBarRules(Qt::Vertical)
                              .toString());
    for (QWidget *surface : {static_cast<QWidget *>(content), scroll->viewport()}) {
        QPalette palette = surface->palette();
        palette.setColor(QPalette::All, QPalette::Window, QColor(Palette::panel));
        surface->setPalette(palette);
        surface->setAutoFillBackground(true);
    }
    content->setStyleSheet(
        StyleSheet().rule("QWidget#modDetailsContent", {{"background-color", Palette::panel}}).toString());

    styleLabel(modDetailTitle, Palette::headingText, QStringLiteral("font: bold 17pt Georgia;"));
    styleLabel(modDetailMeta, Palette::mutedText, QStringLiteral("font-size: 10pt;"));
    styleLabel(modDetailStats, Palette::accentLight, QStringLiteral("font-size: 10pt;"));
    modDetailWarning->setStyleSheet(StyleSheet().rule("QLabel", LibraryParts::noticeBoxLook()).toString());

    for (QPushButton *button : {modActionButton, modMoreButton, modUpdateButton, siteButton})
        styleButton(button);
}

QString SelectedModPanel::inLanguage(const BilingualText &text) const
{
    return text.in(Translator::languageOfCode(language));
}

void SelectedModPanel::setLanguage(const QString &newLanguage)
{
    language = newLanguage == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("ru");
    modUpdateButton->setText(inLanguage({English("Update mod"), Russian("Обновить мод")}));
    modMoreButton->setText(inLanguage({English("Details…"), Russian("Подробнее…")}));
    siteButton->setText(inLanguage({English("View on website"), Russian("Открыть на сайте")}));
}

QJsonObject SelectedModPanel::entryOf(const QString &slug) const
{
    if (mods->isLocalInstalled(slug))
        return mods->installedInfo(slug);
    return mods->catalog().value(slug).toObject();
}

void SelectedModPanel::setDescriptionText(const QString &description)
{
    showPlainText(modDetailDescription, description, Palette::fieldText);
}

void SelectedModPanel::showMod(const QString &slug, bool allowed, bool idle)
{
    shownSlug = slug;
    const bool local = !slug.isEmpty() && mods->isLocalInstalled(slug);
    const bool online = !slug.isEmpty() && !local && mods->catalog().contains(slug);
    const QString gameStatus = slug.isEmpty() ? QString() : mods->localGameStatus(slug);

    siteButton->setEnabled(online);
    modMoreButton->setEnabled(online);
    modActionButton->setEnabled(!slug.isEmpty() && allowed && (idle || local));
    modUpdateButton->setVisible(online && mods->installedUpdateAvailable(slug));
    modUpdateButton->setEnabled(online && allowed && idle && gameStatus != kFuture);
    modUpdateButton->setToolTip(
        gameStatus == kFuture
            ? inLanguage({English("Mod requires game %1; installed game is %2."),
                          Russian("Моду нужна игра %1; установлена %2.")})
                  .arg(text(mods->catalog().value(slug).toObject(), "game_version"), mods->localGameVersion())
            : QString());

    if (slug.isEmpty()) {
        modDetailTitle->setText(inLanguage({English("Select a mod"), Russian("Выберите мод")}));
        modDetailMeta->clear();
        modDetailStats->clear();
        modDetailWarning->hide();
        modDetailDescription->clear();
        lastDetailKey.clear();
        return;
    }

    const QJsonObject entry = entryOf(slug);
    const QString name = EntryFields::localized(entry, QStringLiteral("name"), language);
    modDetailTitle->setText(name.isEmpty() ? slug : name);

    // One substitution pass, so that an author or version holding "%2" stays as typed.
    const QString author = text(entry, "author");
    if (local) {
        modDetailMeta->setText(
            inLanguage({English("Local installation  ·  By %1  ·  Version unknown"),
                        Russian("Локальная установка  ·  Автор: %1  ·  Версия неизвестна")})
                .arg(author));
    } else if (online) {
        const QString edited = text(entry, "date_edited").left(10);
        modDetailMeta->setText(
            inLanguage({English("By %1  ·  Version %2  ·  Modified: %3"),
                        Russian("Автор: %1  ·  Версия: %2  ·  Изменён: %3")})
                .arg(author, text(entry, "version"), edited.isEmpty() ? QStringLiteral("—") : edited));
    } else {
        modDetailMeta->setText(
            inLanguage({English("Installed version: %1"), Russian("Установленная версия: %1")})
                .arg(mods->installedVersion(slug)));
    }

    if (online) {
        const QString average =
            QString::number(entry.value(QLatin1String("rating_average")).toDouble(), 'f', 1);
        const auto count = [&entry](const char *key) {
            return QString::number(wholeCount(entry.value(QLatin1String(key))));
        };
        modDetailStats->setText(
            inLanguage({English("★ %1 / 5  ·  %2 ratings  ·  %3 reviews  ·  %4 downloads"),
                        Russian("★ %1 / 5  ·  Оценок: %2  ·  Отзывов: %3  ·  Загрузок: %4")})
                .arg(average, count("rating_count"), count("review_count"), count("downloads")));
    } else {
        modDetailStats->clear();
    }

    const QStringList warnings = ModWarnings::forMod(*mods, slug, entry, language);
    modDetailWarning->setText(warnings.join(QLatin1Char('\n')));
    modDetailWarning->setVisible(!warnings.isEmpty());

    modActionButton->setText(mods->isInstalled(slug)
                                 ? inLanguage({English("Delete"), Russian("Удалить")})
                                 : inLanguage({English("Install mod"), Russian("Установить мод")}));

    if (local) {
        setDescriptionText(
            inLanguage({English("Installed from a local ZIP archive. Version and compatibility unknown."),
                        Russian("Установлен из локального ZIP-архива. Версия и совместимость неизвестны.")})
            + QStringLiteral("\n\n") + text(entry, "description"));
        lastDetailKey.clear();
        return;
    }
    if (!online) {
        setDescriptionText(inLanguage({English("This mod is no longer in the server catalog."),
                                       Russian("Этого мода больше нет в каталоге сервера.")}));
        lastDetailKey.clear();
        return;
    }
    const QString description = EntryFields::localized(entry, QStringLiteral("description"), language);
    setDescriptionText(description);

    // The game status and the server's game version stay out of the key: the engine merges
    // them from the detail answer itself and fetches the catalog again, and a key that
    // followed them would ask for the detail again after that fetch, and so on without end
    // while a service's detail and catalog disagree.
    const QString key = QStringList {slug, language, description, text(entry, "version")}.join(kKeySeparator);
    if (key != lastDetailKey) {
        lastDetailKey = key;
        mods->requestDetail(slug, language);
    }
}

void SelectedModPanel::showDetail(const QString &slug, const QJsonObject &detail)
{
    const QString description = text(detail, "description");
    if (!slug.isEmpty() && slug == shownSlug && text(detail, "description_lang") == language
        && !description.isEmpty())
        setDescriptionText(description);
}

void SelectedModPanel::showBusy()
{
    modDownloadBar->setRange(0, 0);
    modDownloadBar->show();
}

void SelectedModPanel::showProgress(qint64 received, qint64 total)
{
    // The bar's range is an int: a larger or unknown total leaves it as it is.
    if (total < 1 || total > std::numeric_limits<int>::max())
        return;
    modDownloadBar->setRange(0, int(total));
    modDownloadBar->setValue(int(qMin(received, total)));
}

void SelectedModPanel::hideProgress()
{
    modDownloadBar->hide();
}
