#pragma once

#include "updater/reportdocument.h"

#include <QString>

// The updater's two logs: the game's and the launcher's.
enum class UpdaterLog { Game, Launcher };

// Where the updater's reports go: the main window's two text views, its progress bar and its
// boxes (app/updaterviews.h), or a test's record of them. The updater holds each log in a
// ReportDocument of its own and hands every change on here in the order it makes them; it
// never reads anything back but whether a log or the progress has a place to show.
class UpdaterOutput
{
public:
    enum class Alert { Information, Critical };

    virtual ~UpdaterOutput() = default;

    // Whether the log is shown: a change log is rendered, and an update applied, only where
    // its report can be seen. Asked again after every wait, since a view may go meanwhile.
    virtual bool showsLog(UpdaterLog log) const = 0;
    virtual void logCleared(UpdaterLog log) = 0;
    // The paragraph now ends the log.
    virtual void paragraphAdded(UpdaterLog log, const ReportDocument::Paragraph &paragraph) = 0;
    // A rendering of the change log fills the log from scratch between the two; one that is
    // superseded or loses its view never finishes, and the next rendering starts again.
    virtual void renderingStarted(UpdaterLog log) = 0;
    // The whole change log is in: its start is what the player should see.
    virtual void renderingFinished(UpdaterLog log) = 0;

    // Whether the progress is shown: an update is applied only where it can be followed.
    virtual bool showsProgress() const = 0;
    // The text the progress shows from now on ("Загрузка 1/2").
    virtual void progressFormatChanged(const QString &format) = 0;
    // `value` steps of `maximum`, or a download's figures as its downloader gave them.
    virtual void progressChanged(int value, int maximum) = 0;

    // A box the player closes before the updater goes on.
    virtual void alert(Alert kind, const QString &title, const QString &text) = 0;
};
