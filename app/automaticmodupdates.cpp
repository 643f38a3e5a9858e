#include "app/automaticmodupdates.h"

#include "mods/mods.h"
#include "ui/bilingualtext.h"

#include <QJsonObject>
#include <QTimer>

namespace {

// Joins the parts of a revision key: no catalog text can hold it.
const QChar kRevisionSeparator(0x1f);
const QString kBullet = QStringLiteral("\n• ");

// A catalog value as text: a number or a flag published where text was expected still tells
// one revision from the next.
QString entryText(const QJsonObject &entry, const char *key)
{
    return entry.value(QLatin1String(key)).toVariant().toString();
}

} // namespace

AutomaticModUpdates::AutomaticModUpdates(Mods *mods, QObject *parent)
    : QObject(parent)
    , mods(mods)
{
    if (mods)
        connect(mods, &Mods::operationFinished, this, &AutomaticModUpdates::operationFinished);
}

void AutomaticModUpdates::catalogCurrent()
{
    catalogReady = true;
    queue();
}

void AutomaticModUpdates::allow()
{
    allowed = true;
    queue();
}

void AutomaticModUpdates::setHeld(bool hold)
{
    held = hold;
}

void AutomaticModUpdates::stop()
{
    stopped = true;
}

void AutomaticModUpdates::setEnglish(bool englishTexts)
{
    english = englishTexts;
}

QString AutomaticModUpdates::revision(const QString &slug) const
{
    const QJsonObject entry = mods ? mods->catalog().value(slug).toObject() : QJsonObject();
    return QStringList {
        slug, entryText(entry, "hash"), entryText(entry, "version"), entryText(entry, "game_version"),
        entry.value(QLatin1String("requires_new_game")).toBool() ? QStringLiteral("1") : QStringLiteral("0")}
        .join(kRevisionSeparator);
}

bool AutomaticModUpdates::eligible(const QString &slug) const
{
    // A mod made for a newer game than the installed one waits for the game update.
    return mods && mods->isInstalled(slug) && !mods->isLocalInstalled(slug) && mods->catalog().contains(slug)
        && mods->installedUpdateAvailable(slug) && mods->localGameStatus(slug) != QLatin1String("future");
}

void AutomaticModUpdates::queue()
{
    if (!catalogReady || !mods || stopped)
        return;
    // A state that cannot be trusted any more queues nothing; the next step drops what waits
    // and tells what was done, or the queue would hold the game's start for the rest of the
    // run.
    if (mods->isStateValid()) {
        const QStringList installed = mods->installedSlugs();
        for (const QString &slug : installed) {
            if (slug != runningSlug && !queuedSlugs.contains(slug) && eligible(slug)
                && !attempted.contains(revision(slug)))
                queuedSlugs.append(slug);
        }
    }
    process();
}

void AutomaticModUpdates::process()
{
    // A running update is the one guard against re-entrance: every signal that looks at the
    // queue meanwhile returns here.
    if (stopped || held || !allowed || !mods || !runningSlug.isEmpty())
        return;

    if (!mods->isStateValid()) {
        // Nothing more can be updated this run; what was collected is still told.
        queuedSlugs.clear();
    } else {
        // The operation that holds the engine ends in a result, which resumes the queue.
        if (mods->isBusy() || mods->operationsSuspended())
            return;
        while (!queuedSlugs.isEmpty()) {
            const QString slug = queuedSlugs.takeFirst();
            // The player may have updated or removed the mod meanwhile, or the catalog moved on
            // to a revision already tried.
            if (!eligible(slug))
                continue;
            const QString key = revision(slug);
            if (attempted.contains(key))
                continue;
            attempted.insert(key);
            runningSlug = slug;
            // A refusal comes back at once, inside this call, as the slug's failed result.
            mods->update(slug);
            return;
        }
    }

    if (updatedNames.isEmpty() && failures.isEmpty())
        return;
    summarise();
}

QString AutomaticModUpdates::inLanguage(const BilingualText &text) const
{
    return text.in(Translator::languageOfFlag(english));
}

void AutomaticModUpdates::summarise()
{
    QStringList parts;
    if (!updatedNames.isEmpty())
        parts.append(inLanguage({English("Updated mods:\n• %1"), Russian("Обновлены моды:\n• %1")})
                         .arg(updatedNames.join(kBullet)));
    if (!failures.isEmpty())
        parts.append(inLanguage({English("Could not update:\n• %1"), Russian("Не удалось обновить:\n• %1")})
                         .arg(failures.join(kBullet)));
    // Cleared before the box runs its own event loop: a batch that ends meanwhile gets a
    // summary of its own, never this one again.
    updatedNames.clear();
    failures.clear();
    emit summaryReady(inLanguage({English("Mod updates"), Russian("Обновление модов")}),
                      parts.join(QStringLiteral("\n\n")));
}

void AutomaticModUpdates::operationFinished(const QString &slug, bool success, const QString &message)
{
    if (!runningSlug.isEmpty() && slug == runningSlug) {
        QString name = mods->displayName(slug);
        if (success) {
            const QString warning = mods->automaticMergeWarning(slug);
            if (!warning.isEmpty())
                name += QStringLiteral(": ") + warning;
            updatedNames.append(name);
        } else {
            failures.append(QStringLiteral("%1: %2").arg(name, message));
        }
        runningSlug.clear();
        // Not from inside the engine's signal: the next update starts once the engine has
        // finished this one.
        QTimer::singleShot(0, this, [this] { queue(); });
        return;
    }
    // An operation of the mod library window ended: a queue that waited for it goes on.
    if (!queuedSlugs.isEmpty())
        QTimer::singleShot(0, this, [this] { process(); });
}
