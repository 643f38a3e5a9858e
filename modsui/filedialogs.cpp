#include "modsui/filedialogs.h"

#include <QFileDialog>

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
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}
