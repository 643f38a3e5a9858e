#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

class BilingualText;
class Mods;

// The main window's automatic mod updates: once the launcher itself is up to date and a
// current catalog has arrived, the installed catalog mods that have a newer release for the
// installed game are updated through the engine one at a time, and one summary tells each
// batch. Each catalog revision of a mod is tried at most once per run.
//
// The window holds them while anything of its own runs (the start-up gate closed, a game or
// launcher update, the patch reinstall) and stops them for good when it closes.
class AutomaticModUpdates : public QObject
{
    Q_OBJECT

public:
    explicit AutomaticModUpdates(Mods *mods, QObject *parent = nullptr);

    // --- Inputs ---
    // A catalog status without an error: the catalog is current, for the rest of the run.
    // Then the installed mods are looked at.
    void catalogCurrent();
    // The launcher's own update check has passed (no update, or the player kept the running
    // launcher). Then the installed mods are looked at.
    void allow();
    // While held, nothing starts; what is queued waits for the next look.
    void setHeld(bool held);
    // For good: nothing is queued or started any more.
    void stop();
    // The language of the summary.
    void setEnglish(bool english);

    // --- The queue ---
    // Queues every installed mod the catalog has a revision for that was not tried this run,
    // then goes on with the queue.
    void queue();
    // Starts the next queued update when nothing holds the engine, or shows the summary of a
    // drained queue.
    void process();
    // A failed game update: what was queued for the old game is not updated.
    void dropQueue() { queuedSlugs.clear(); }

    // The slug and its catalog entry's hash, version, game version and new-game flag, joined
    // by U+001F: a failed update is tried again only for another revision.
    QString revision(const QString &slug) const;
    // Installed from the catalog, which offers another release that does not need a newer
    // game.
    bool eligible(const QString &slug) const;

    // --- What the window and the tests read ---
    bool isCatalogReady() const { return catalogReady; }
    bool isAllowed() const { return allowed; }
    const QStringList &queued() const { return queuedSlugs; }
    // The slug whose update runs; empty when none.
    const QString &running() const { return runningSlug; }
    const QSet<QString> &attemptedRevisions() const { return attempted; }
    // An update runs, or one waits that may start: the game must not start meanwhile. A queue
    // that cannot start before the launcher's own check has passed keeps nothing waiting.
    bool pending() const { return !runningSlug.isEmpty() || (allowed && !queuedSlugs.isEmpty()); }

signals:
    // The batch has drained with at least one result: the summary to show, in the language
    // set. Its lists are already empty, so a batch that ends while it is shown gets its own.
    void summaryReady(const QString &title, const QString &text);

private:
    // Every result of the engine: one of an automatic update, or one the queue waited for.
    void operationFinished(const QString &slug, bool success, const QString &message);
    void summarise();
    // The form of a text in the summary's language.
    QString inLanguage(const BilingualText &text) const;

    QPointer<Mods> mods;
    bool catalogReady = false;
    bool allowed = false;
    bool held = false;
    bool stopped = false;
    bool english = false;
    QStringList queuedSlugs;
    QString runningSlug;
    QSet<QString> attempted;
    QStringList updatedNames;
    QStringList failures;
};
