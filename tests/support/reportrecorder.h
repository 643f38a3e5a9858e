#pragma once

#include "updater/updater.h"
#include "updater/updateroutput.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// What the updater reported, the way the main window's views, bar and boxes would have shown
// it, without a widget: each log as its view would hold it, every line of every page a log
// showed across the times it was cleared, the progress as a bar would show it, and every box.
// Takes the updater's reports from construction to destruction. Header-only, for the
// updater's tests and benchmarks.
class ReportRecorder : public UpdaterOutput
{
public:
    struct Box
    {
        Alert kind = Alert::Information;
        QString title;
        QString text;
    };

    explicit ReportRecorder(Updater &updater)
        : m_updater(updater)
    {
        m_updater.setOutput(this);
    }
    ~ReportRecorder() override { m_updater.setOutput(nullptr); }
    ReportRecorder(const ReportRecorder &) = delete;
    ReportRecorder &operator=(const ReportRecorder &) = delete;

    // Whether the log or the progress has a place to show, as a view or a bar that was set,
    // or gone; both shown unless a test says otherwise. A log not shown records nothing.
    void setShowsLog(UpdaterLog log, bool shown) { page(log).shown = shown; }
    void setShowsProgress(bool shown) { m_progressShown = shown; }

    // The log as its view holds it now: its lines, joined by line breaks.
    QString plainText(UpdaterLog log) const
    {
        return page(log).document.linesFrom(0).join(QLatin1Char('\n'));
    }
    const ReportDocument &document(UpdaterLog log) const { return page(log).document; }
    // The lines of every page the log held, the current one last; empty pages left out.
    QStringList lines(UpdaterLog log) const
    {
        const Page &shown = page(log);
        QStringList all = shown.earlierLines;
        if (!shown.document.isEmpty())
            all += shown.document.linesFrom(0);
        return all;
    }
    // The same up to the first line that is `stop`.
    QStringList linesBefore(UpdaterLog log, const QString &stop) const
    {
        const QStringList all = lines(log);
        const int end = all.indexOf(stop);
        return end < 0 ? all : QStringList(all.mid(0, end));
    }
    // Forgets the earlier pages of the log; the current one stays.
    void forgetEarlierPages(UpdaterLog log) { page(log).earlierLines.clear(); }
    int renderingsStarted(UpdaterLog log) const { return page(log).renderingsStarted; }
    int renderingsFinished(UpdaterLog log) const { return page(log).renderingsFinished; }

    // The progress as a bar shows it: its text, every text it showed in order, its figures.
    QString progressFormat() const { return m_formats.isEmpty() ? QString() : m_formats.last(); }
    const QStringList &progressFormats() const { return m_formats; }
    int progressValue() const { return m_value; }
    int progressMaximum() const { return m_maximum; }

    // Every box, in order. `onBox` runs while a box is up, as a player's reaction would.
    const QList<Box> &boxes() const { return m_boxes; }
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const Box &box : m_boxes)
            texts << box.text;
        return texts;
    }
    std::function<void(const Box &box)> onBox;
    // Runs after each paragraph a shown log gets.
    std::function<void(UpdaterLog log, const ReportDocument::Paragraph &paragraph)> onParagraph;

    bool showsLog(UpdaterLog log) const override { return page(log).shown; }
    void logCleared(UpdaterLog log) override
    {
        Page &shown = page(log);
        if (!shown.shown)
            return;
        if (!shown.document.isEmpty())
            shown.earlierLines += shown.document.linesFrom(0);
        shown.document.clear();
    }
    void paragraphAdded(UpdaterLog log, const ReportDocument::Paragraph &paragraph) override
    {
        Page &shown = page(log);
        if (!shown.shown)
            return;
        shown.document.append(paragraph);
        if (onParagraph)
            onParagraph(log, paragraph);
    }
    void renderingStarted(UpdaterLog log) override { ++page(log).renderingsStarted; }
    void renderingFinished(UpdaterLog log) override { ++page(log).renderingsFinished; }
    bool showsProgress() const override { return m_progressShown; }
    void progressFormatChanged(const QString &format) override
    {
        if (m_progressShown)
            m_formats << format;
    }
    void progressChanged(int value, int maximum) override
    {
        if (!m_progressShown)
            return;
        m_value = value;
        m_maximum = maximum;
    }
    void alert(Alert kind, const QString &title, const QString &text) override
    {
        m_boxes.append({kind, title, text});
        if (onBox)
            onBox(m_boxes.last());
    }

private:
    struct Page
    {
        bool shown = true;
        ReportDocument document;
        QStringList earlierLines;
        int renderingsStarted = 0;
        int renderingsFinished = 0;
    };
    Page &page(UpdaterLog log) { return log == UpdaterLog::Game ? m_game : m_launcher; }
    const Page &page(UpdaterLog log) const { return log == UpdaterLog::Game ? m_game : m_launcher; }

    Updater &m_updater;
    Page m_game;
    Page m_launcher;
    bool m_progressShown = true;
    QStringList m_formats;
    int m_value = 0;
    int m_maximum = 0;
    QList<Box> m_boxes;
};
