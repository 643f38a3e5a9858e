#pragma once

#include <QQueue>
#include <QString>
#include <QVector>

class QFileDialog;
class QWidget;

// The open-file dialog of the mod windows: the path the player chose, empty when the dialog
// was cancelled. While a ScriptedFileDialogs lives, it answers instead of a dialog.
QString chooseOpenFile(QWidget *parent, const QString &caption, const QString &filter);

// Makes `dialog` the one chooseOpenFile runs: Qt's own dialog rather than the desktop's, whose
// texts would follow the desktop's language instead of the launcher's; one existing file.
void prepareOpenFileDialog(QFileDialog *dialog, const QString &caption, const QString &filter);

// Answers the open-file dialogs for tests and pictures, each with the next queued answer, and
// records what each dialog asked. A dialog with no answer left is cancelled. The shipped
// program never makes one.
class ScriptedFileDialogs
{
public:
    struct Shown
    {
        QString caption;
        QString filter;
    };

    ScriptedFileDialogs();
    ~ScriptedFileDialogs();
    ScriptedFileDialogs(const ScriptedFileDialogs &) = delete;
    ScriptedFileDialogs &operator=(const ScriptedFileDialogs &) = delete;

    void choose(const QString &path) { m_answers.enqueue(path); }
    void cancel() { m_answers.enqueue(QString()); }

    int pendingAnswers() const { return m_answers.size(); }
    const QVector<Shown> &shown() const { return m_shown; }

    // The innermost live script, or null in the shipped program.
    static ScriptedFileDialogs *active();

private:
    friend QString chooseOpenFile(QWidget *, const QString &, const QString &);

    QQueue<QString> m_answers;
    QVector<Shown> m_shown;
    ScriptedFileDialogs *m_outer;
};
