#pragma once

#include <QString>
#include <QTextBrowser>

class BilingualText;
class Mods;
class QUrl;

// The News page of the mod library window (object name "modsNews"): the engine's feed of new
// and updated mods, compatibility patches and player comments, newest first, as one page of
// HTML in which every text of the service is escaped; and what its links do. A link to a mod
// of the catalog asks the window for the mod's card; a link to the web site opens the
// browser. The page follows no link itself.
class NewsPage : public QTextBrowser
{
    Q_OBJECT

public:
    explicit NewsPage(Mods *mods, QWidget *parent = nullptr);

    // "en" English, any other code Russian; the page is worded so by its next populate.
    void setLanguage(const QString &language);
    // The page anew from the feed, only the entries that hold `search` (trimmed, ignoring
    // case) when it is not empty, its scroll position kept. The result is the number of
    // entries shown.
    int populate(const QString &search);

signals:
    // A link to a mod of the catalog: its card, on its comments page when `comments`.
    void modRequested(const QString &slug, bool comments);

private:
    QString inLanguage(const BilingualText &text) const;
    // A link of the page: the mod's card or its discussion, or the web page.
    void openLink(const QUrl &url);

    Mods *mods;
    QString language = QStringLiteral("ru");
};
