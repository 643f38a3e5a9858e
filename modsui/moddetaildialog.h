#pragma once

#include "modsui/modcardgallery.h"

#include <QDialog>
#include <QHash>
#include <QJsonObject>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>

class BilingualText;
class ModCardComments;
class Mods;
class QEvent;
class QKeyEvent;
class QLabel;
class QNetworkAccessManager;
class QPushButton;
class QScrollArea;
class QTabBar;
class QTextEdit;
class QWidget;

// The mod card: one modal dialog with everything about one catalog mod — the header with
// icon, title and actions, the new-game notice, and the description and comments pages.
//
// The library window makes it once and reuses it for every mod; closing only hides it, and
// the shown mod, its pictures and comments stay for the next showMod. The card reads the
// engine's data at the moment it renders and keeps none of it but the screenshot list (in its
// gallery, ModCardGallery) and the comment total (in its comments card, ModCardComments).
// Every text is an English/Russian pair chosen by the card's language; texts of the service
// and the engine are shown as they stand, never read as markup.
//
// It has no meta-object of its own: every connection goes to a function object.
class ModDetailDialog : public QDialog
{
public:
    ModDetailDialog(Mods *mods, QWidget *parent = nullptr);
    ~ModDetailDialog() override;

    // Shows the catalog mod `slug` in `language` ("en", any other code Russian) and asks the
    // engine for its detail document. A slug not in the catalog changes nothing.
    void showMod(const QString &slug, const QString &language);
    // The card's language from now on; a shown mod is rendered and asked for again.
    void setLanguage(const QString &language);
    // What the action button runs with the shown slug: install or remove, as the caller
    // decides.
    void setActionHandler(std::function<void(const QString &)> handler);
    // Selects the comments page.
    void showComments();
    // The text of a pair in the card's language; every text of the card is chosen as this
    // chooses, through inLanguage.
    QString labelText(const QString &russian, const QString &english) const;

    // The image viewer's size on a screen whose free area is `available`: four fifths of it,
    // at most 1400x900.
    static QSize viewerSizeFor(const QSize &available);
    // The card's first size on a screen whose free area is `available`: 980x680 where that
    // fits with a margin for the title bar, smaller on a small screen, never below 780x520.
    static QSize cardSizeFor(const QSize &available);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Left and Right step through the screenshots; Enter does nothing; every other key as a
    // dialog takes it.
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class ModDetailDialogTestPeer;

    // The form of a text in the card's language.
    QString inLanguage(const BilingualText &text) const;

    void buildWidgets();
    QWidget *buildHeader();
    QWidget *buildDescriptionPage();
    QWidget *buildFactsCard();
    QWidget *buildCommentsPage();
    void connectSignals();

    void runAction();
    void openWebsite();
    void switchTab(int index);

    // Everything from the shown mod's catalog entry.
    void renderMod();
    // The fresher values of a detail document over what renderMod showed.
    void applyDetail(const QJsonObject &detail);
    // The description with the engine's notes on the mod's files in front of it.
    void setDescription(const QString &description);
    // The text of `key` in the card's language, trimmed; empty when there is none.
    QString localized(const QJsonObject &object, const QString &key) const;
    // A fact's value; a blank value shows as a dash.
    void setFact(const QString &key, const QString &value);
    void setRatingLine(const QJsonObject &counters);
    QString gameStatusText(const QString &status) const;
    void showIcon(const QPixmap &pixmap);
    // The card's title, which the image viewer takes too.
    void showTitle(const QString &title);
    // The tabs' texts: the comments tab counts the comments.
    void updateTabTexts();

    // Opens the file-list window of the shown mod, or brings the open one to the front.
    void showFileList();

    // The picture of a mod without an icon, painted for exactly `size`.
    static QPixmap placeholderIcon(const QSize &size);

    Mods *mods;
    QNetworkAccessManager *network;
    QString slug;
    QString language = QStringLiteral("ru");
    QHash<QString, QLabel *> factCaptions;
    QHash<QString, QLabel *> factValues;
    QScrollArea *scrollArea = nullptr;
    QTabBar *tabs = nullptr;
    QPushButton *actionButton = nullptr;
    QPushButton *filesButton = nullptr;
    QPushButton *websiteButton = nullptr;
    // The open file-list window; null when none.
    QPointer<QDialog> fileListWindow;
    std::function<void(const QString &)> actionHandler;
    QLabel *iconLabel = nullptr;
    QLabel *eyebrowLabel = nullptr;
    QLabel *titleLabel = nullptr;
    QLabel *metaLabel = nullptr;
    QLabel *newGameNotice = nullptr;
    // The screenshots and the icon, with their downloads and cache.
    ModCardGallery *gallery = nullptr;
    QLabel *descriptionTitle = nullptr;
    QTextEdit *descriptionText = nullptr;
    QLabel *factsTitle = nullptr;
    QLabel *ratingTitle = nullptr;
    QLabel *ratingSummary = nullptr;
    // The discussion, with its pages and requests.
    ModCardComments *comments = nullptr;

    // The two pages under the tab bar; one of them shows at a time.
    QWidget *descriptionView = nullptr;
    QWidget *commentsView = nullptr;
};
