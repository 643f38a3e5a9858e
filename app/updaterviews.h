#pragma once

#include "updater/updateroutput.h"

#include <QPointer>

class QProgressBar;
class QTextEdit;
class Updater;

// The main window's side of the updater: its two change-log views, its progress bar and its
// boxes, shown as the updater reports into them. Each view shows its log's paragraphs in the
// change-log colours; a box is a plain MarineUi box, so a test answers it like any other.
// A view or the bar that goes before this object is forgotten, not written to.
class UpdaterViews : public UpdaterOutput
{
public:
    // Reports of `updater` come here from now on, until this object goes.
    explicit UpdaterViews(Updater &updater);
    ~UpdaterViews() override;
    UpdaterViews(const UpdaterViews &) = delete;
    UpdaterViews &operator=(const UpdaterViews &) = delete;

    // Each keeps what it had when given null; true when the argument was taken. A view shows
    // what its log gets from then on.
    bool setGameTextWidget(QTextEdit *view);
    bool setLaunchTextWidget(QTextEdit *view);
    bool setGameProgressWidget(QProgressBar *bar);

    bool showsLog(UpdaterLog log) const override;
    void logCleared(UpdaterLog log) override;
    void paragraphAdded(UpdaterLog log, const ReportDocument::Paragraph &paragraph) override;
    void renderingStarted(UpdaterLog log) override;
    void renderingFinished(UpdaterLog log) override;
    bool showsProgress() const override;
    void progressFormatChanged(const QString &format) override;
    void progressChanged(int value, int maximum) override;
    void alert(Alert kind, const QString &title, const QString &text) override;

    // A paragraph of plain text at the end of the view, never read as markup.
    static void appendParagraph(QTextEdit *view, const ReportDocument::Paragraph &paragraph);

private:
    QTextEdit *view(UpdaterLog log) const;

    Updater &updater;
    QPointer<QTextEdit> gameView;
    QPointer<QTextEdit> launcherView;
    QPointer<QProgressBar> bar;
};
