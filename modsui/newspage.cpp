// The News page of the mod library window: the engine's feed of new and updated mods,
// compatibility patches and player comments, newest first, as one page of HTML in which every
// text of the service is escaped; and what its links do.

#include "modsui/newspage.h"

#include "mods/mods.h"
#include "modsui/entryfields.h"
#include "modsui/modservicerequest.h"
#include "ui/bilingualtext.h"
#include "ui/marineui.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonObject>
#include <QScrollBar>
#include <QUrl>

#include <algorithm>

namespace {

using namespace MarineUi;
using EntryFields::text;

// Needed for text from the service before it joins the page, or its "<" and "&" would be read as
// markup.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// An empty date gives `missing`, and one that does not parse is shown as it came. A time of
// 10:30+03:00 shows as 10:30, not converted to the local zone.
QString shownDate(const QString &date, const QString &missing)
{
    if (date.isEmpty())
        return missing;
    // Shown in the zone the service wrote, as the service's own pages show it.
    const QDateTime parsed = QDateTime::fromString(date, Qt::ISODate);
    return parsed.isValid() ? parsed.toString(QStringLiteral("dd.MM.yyyy HH:mm")) : date;
}

} // namespace

// Leaves the page blank; its text first appears with a call of populate.
NewsPage::NewsPage(Mods *mods, QWidget *parent)
    : QTextBrowser(parent)
    , mods(mods)
{
    setObjectName(QStringLiteral("modsNews"));
    // Its links lead to the page's own handler, never to a page of the browser itself.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setStyleSheet(StyleSheet()
                      .rule("QTextBrowser",
                            {{"background", Palette::field},
                             {"color", Palette::fieldText},
                             {"border", solidBorder(Palette::quietBorder)},
                             {"border-radius", "5px"},
                             {"padding", "14px"},
                             {"font", "11pt 'Segoe UI'"}})
                      .scrollBarRules(Qt::Vertical)
                      .toString());
    // Qt emits anchorClicked even with link opening switched off, so every click ends up in
    // openLink.
    connect(this, &QTextBrowser::anchorClicked, this, &NewsPage::openLink);
}

void NewsPage::setLanguage(const QString &newLanguage)
{
    // Only "ru" and "en" are ever stored, because the value also picks the localized fields of the
    // feed's entries.
    language = newLanguage == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("ru");
}

QString NewsPage::inLanguage(const BilingualText &text) const
{
    return text.in(Translator::languageOfCode(language));
}

int NewsPage::populate(const QString &search)
{
    // Most recently added first; a stable sort by the date text keeps that order among equal
    // dates, and an empty date sorts last.
    const QJsonArray feed = mods->news();
    // Filled from the back of the feed, where the latest additions stand.
    QVector<QJsonObject> entries;
    entries.reserve(feed.size());
    for (int i = feed.size() - 1; i >= 0; --i)
        entries.append(feed.at(i).toObject());
    // The strict ">" puts later dates first and leaves equal dates unordered, as the sort
    // requires.
    std::stable_sort(entries.begin(), entries.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return text(a, "date") > text(b, "date");
    });

    // A search of only spaces becomes empty and filters nothing.
    const QString query = search.trimmed();
    const QJsonObject &catalog = mods->catalog();
    const QString muted = cssColor(Palette::mutedText);
    const QString accent = cssColor(Palette::accentLight);
    QString page =
        QStringLiteral("<html><body style='color:%1;'><p style='color:%2;'>")
            .arg(cssColor(Palette::fieldText), muted)
        + inLanguage(
            {English("Mod releases, updates, compatibility patches and player comments. History is saved on "
                     "this computer."),
             Russian(
                 "Новые моды, обновления, патчи совместимости и комментарии игроков. История сохраняется на "
                 "этом компьютере.")})
        + QStringLiteral("</p>");
    // Counts the entries that pass the search; zero brings up the message at the end.
    int shown = 0;
    for (const QJsonObject &entry : qAsConst(entries)) {
        const QString slug = text(entry, "slug");
        const QJsonObject mod = entry.value(QLatin1String("mod")).toObject();
        const QJsonObject previous = entry.value(QLatin1String("previous")).toObject();
        const QJsonObject comment = entry.value(QLatin1String("comment")).toObject();
        // A comment's mod can be a patch too, so this flag can be set together with isComment; the
        // link below depends on both.
        const bool patch = text(mod, "category") == QLatin1String("compatibility_patch");
        // Any kind other than "new" and "comment" is worded as an update.
        const bool isNew = text(entry, "kind") == QLatin1String("new");
        const bool isComment = text(entry, "kind") == QLatin1String("comment");

        QString name = EntryFields::localized(mod, QStringLiteral("name"), language);
        if (name.isEmpty())
            name = slug;
        QString title;
        // Comments are tested first, so one on a patch is titled as a comment. A missing parent_id
        // reads as 0, which means a comment and not a reply.
        if (isComment)
            title = comment.value(QLatin1String("parent_id")).toInt() > 0
                ? inLanguage({English("New reply"), Russian("Новый ответ")})
                : inLanguage({English("New comment"), Russian("Новый комментарий")});
        else if (patch)
            title = isNew
                ? inLanguage({English("New compatibility patch"), Russian("Вышел патч совместимости")})
                : inLanguage(
                    {English("Compatibility patch updated"), Russian("Обновлён патч совместимости")});
        else
            title = isNew ? inLanguage({English("New mod"), Russian("Вышел новый мод")})
                          : inLanguage({English("Mod updated"), Russian("Обновление мода")});

        // Names of the mods this one requires, each falling back to its slug. They serve the
        // search as well as the "For mods" line.
        QStringList required;
        const QJsonArray requiredMods = mod.value(QLatin1String("requires")).toArray();
        for (const QJsonValue &value : requiredMods) {
            const QJsonObject element = value.toObject();
            const QString requiredName = EntryFields::localized(element, QStringLiteral("name"), language);
            required.append(requiredName.isEmpty() ? text(element, "slug") : requiredName);
        }

        if (!query.isEmpty()) {
            // The title is searched as worded in the page's language, so "reply" finds replies
            // only on the English page.
            const QString searched = name + title + required.join(QLatin1Char(' ')) + text(mod, "author")
                + text(mod, "version") + text(comment, "username") + text(comment, "body");
            if (!searched.contains(query, Qt::CaseInsensitive))
                continue;
        }
        ++shown;

        // The arg calls fill only the fixed markup, before the service's text is joined on, so a
        // title or name holding "%1" stays as typed. The "100%" is left alone because no digit
        // follows its percent sign.
        page += QStringLiteral("<table width='100%' cellspacing='0' cellpadding='14' bgcolor='%1'><tr><td>"
                               "<span style='color:%2;'><b>")
                    .arg(cssColor(Palette::newsCard), accent)
            + escaped(title) + QStringLiteral("</b></span> &nbsp; <span style='color:%1;'>").arg(muted)
            + escaped(shownDate(text(entry, "date"),
                                inLanguage({English("Date not specified"), Russian("Дата не указана")})))
            + QStringLiteral("</span>");
        if (mods->newsEntryUnread(entry))
            page += QStringLiteral(" &nbsp; <b style='color:%1;'>").arg(cssColor(Palette::newsUnread))
                + inLanguage({English("UNREAD"), Russian("НОВОЕ")}) + QStringLiteral("</b>");
        page += QStringLiteral("<h3 style='color:%1;'>").arg(cssColor(Palette::newsHeadline)) + escaped(name)
            + QStringLiteral("</h3>");

        // A comment shows its writer and body; other entries show what changed in the mod.
        if (isComment) {
            // The body is escaped first and its line breaks turned into <br> after; the other way
            // round the tags would show as text.
            page += QStringLiteral("<p style='color:%1;'><b>").arg(accent)
                + escaped(text(comment, "username")) + QStringLiteral("</b></p><p>")
                + escaped(text(comment, "body")).replace(QLatin1Char('\n'), QStringLiteral("<br>"))
                + QStringLiteral("</p>");
        } else {
            QStringList lines;
            // Adds no line for an empty value. With 1.0 before and 1.1 now the line is "Version:
            // 1.0 → 1.1"; with no earlier value, or the same one, it is "Version: 1.1".
            const auto versionLine = [&](const char *key, const QString &label) {
                const QString value = text(mod, key);
                if (value.isEmpty())
                    return;
                const QString before = text(previous, key);
                lines.append(
                    label + QStringLiteral(": ")
                    + (!before.isEmpty() && before != value ? before + QStringLiteral(" → ") : QString())
                    + value);
            };
            versionLine("version", inLanguage({English("Version"), Russian("Версия")}));
            versionLine("game_version", inLanguage({English("Game version"), Russian("Версия игры")}));
            // The second line appears only when the earlier state had the flag and the present one
            // does not; if neither had it, nothing is said.
            if (mod.value(QLatin1String("requires_new_game")).toBool(false))
                lines.append(inLanguage({English("Requires a new game"), Russian("Требуется новая игра")}));
            else if (previous.value(QLatin1String("requires_new_game")).toBool(false))
                lines.append(inLanguage({English("A new game is no longer required"),
                                         Russian("Новая игра больше не требуется")}));
            if (!required.isEmpty())
                lines.append(inLanguage({English("For mods: %1"), Russian("Для модов: %1")})
                                 .arg(required.join(QStringLiteral(" + "))));
            // The lines are gathered as plain text and escaped once, here.
            for (const QString &line : qAsConst(lines))
                page += QStringLiteral("<p>") + escaped(line) + QStringLiteral("</p>");
        }

        // A "#" in the slug becomes %23, so it cannot pass for the start of the fragment added
        // below, and a "'" becomes %27, so it cannot end the quoted href.
        const QString encodedSlug = QString::fromLatin1(QUrl::toPercentEncoding(slug));
        const bool inCatalog = catalog.contains(slug);
        QString target;
        QString linkText;
        // The scheme chosen here tells openLink what to do. Only a comment on a catalog mod that
        // is not a patch opens inside the window; the others go to the comments of the web page.
        if (isComment) {
            target = inCatalog && !patch
                ? QStringLiteral("comments:") + encodedSlug
                : QStringLiteral("website:") + encodedSlug + QStringLiteral("#comments");
            linkText = inLanguage({English("Open discussion"), Russian("Открыть обсуждение")});
        } else if (patch) {
            target = QStringLiteral("website:") + encodedSlug;
            linkText = inLanguage({English("View patch on website"), Russian("Подробнее о патче на сайте")});
        } else {
            // A mod that has left the catalog has no card to open, so its link leads to the web
            // site.
            target = (inCatalog ? QStringLiteral("mod:") : QStringLiteral("website:")) + encodedSlug;
            linkText = inLanguage({English("Details…"), Russian("Подробнее…")});
        }
        page += QStringLiteral("<p><a style='color:%1;' href='").arg(cssColor(Palette::newsLink))
            + escaped(target) + QStringLiteral("'>") + linkText
            + QStringLiteral("</a></p></td></tr></table><p></p>");
    }
    // An empty feed and a search without matches get different texts, since refreshing helps only
    // the first.
    if (shown == 0)
        page += QStringLiteral("<p>")
            + (query.isEmpty()
                   ? inLanguage({English("No news yet. Click Refresh to check the server."),
                                 Russian("Новостей пока нет. Нажмите «Обновить», чтобы проверить сервер.")})
                   : inLanguage({English("No matching news."), Russian("Подходящих новостей не найдено.")}))
            + QStringLiteral("</p>");
    page += QStringLiteral("</body></html>");

    // setHtml goes back to the top, so the position is read before it and set again after. The
    // scroll bar limits the value to its range if the new page is shorter.
    QScrollBar *scroll = verticalScrollBar();
    const int position = scroll->value();
    setHtml(page);
    scroll->setValue(position);
    return shown;
}

void NewsPage::openLink(const QUrl &url)
{
    // Decoding undoes the percent-encoding done in populate and gives back the slug as the catalog
    // knows it.
    const QString slug = url.path(QUrl::FullyDecoded);
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("mod") || scheme == QLatin1String("comments")) {
        // The catalog may have changed since the page was built, so it is asked again; a link to a
        // mod now gone does nothing.
        if (mods->catalog().contains(slug))
            emit modRequested(slug, scheme == QLatin1String("comments"));
    } else if (scheme == QLatin1String("website")) {
        QUrl page = ModServiceRequest::detailPageUrl(mods->catalogUrl(), slug);
        if (page.isEmpty())
            return;
        // Whatever the link's fragment holds, only the fixed "comments" is passed on.
        if (!url.fragment().isEmpty())
            page.setFragment(QStringLiteral("comments"));
        QDesktopServices::openUrl(page);
    }
}
