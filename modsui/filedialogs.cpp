#include "modsui/filedialogs.h"

#include <QFileDialog>
#include <QPointer>

namespace {
ScriptedFileDialogs *activeScript = nullptr;
} // namespace

ScriptedFileDialogs::ScriptedFileDialogs()
    : m_outer(activeScript)
{
    activeScript = this;
}

ScriptedFileDialogs::~ScriptedFileDialogs()
{
    Q_ASSERT(activeScript == this);
    activeScript = m_outer;
}

ScriptedFileDialogs *ScriptedFileDialogs::active()
{
    return activeScript;
}

QString chooseOpenFile(QWidget *parent, const QString &caption, const QString &filter)
{
    if (ScriptedFileDialogs *script = ScriptedFileDialogs::active()) {
        script->m_shown.append({caption, filter});
        return script->m_answers.isEmpty() ? QString() : script->m_answers.dequeue();
    }
    // On the heap and guarded: the parent may go while the dialog's own loop runs.
    QPointer<QFileDialog> dialog = new QFileDialog(parent);
    prepareOpenFileDialog(dialog, caption, filter);
    const bool chosen = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return QString();
    const QString path = chosen ? dialog->selectedFiles().value(0) : QString();
    delete dialog;
    return path;
}

void prepareOpenFileDialog(QFileDialog *dialog, const QString &caption, const QString &filter)
{
    dialog->setWindowTitle(caption);
    dialog->setNameFilter(filter);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
}
