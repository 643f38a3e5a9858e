/*
 * Asks the player for one existing file, through a Qt dialog in the launcher's colours or through
 * a script that stands in for it. chooseOpenFile() looks for a live script first and builds a
 * dialog only when there is none. Scripts register themselves in a file-wide pointer when
 * constructed and step back when destroyed, so they can be nested but must end in the reverse
 * order.
 */
#include "modsui/filedialogs.h"

#include "ui/marineui.h"

#include <QFileDialog>
#include <QPointer>

namespace {
// Not owned: it points at the script constructed last and still alive, which links to the one
// before it through m_outer. There is no locking, so scripts and dialogs belong on one thread.
ScriptedFileDialogs *activeScript = nullptr;

// The launcher's dark look over the whole dialog. Its own sheet also outweighs the rules the
// dialog inherits from its window, which would otherwise paint its labels in the light text
// colour over Qt's light background.
QString dialogStyleSheet()
{
    using namespace MarineUi;
    const Declarations field {{"background-color", Palette::field},
                              {"color", Palette::fieldText},
                              {"border", solidBorder(Palette::quietBorder)},
                              {"selection-background-color", Palette::selection},
                              {"selection-color", Palette::white}};
    // The scope is the object name that prepareOpenFileDialog() sets; if the two names differ,
    // none of these rules reach the dialog.
    return StyleSheet(QStringLiteral("QFileDialog#openFileDialog"))
        .scopeRule({{"background-color", Palette::background}, {"color", Palette::text}})
        .rule("QLabel", {{"background", "transparent"}, {"color", Palette::labelText}})
        .rule({"QListView", "QTreeView"}, field)
        .rule("QHeaderView", {{"background-color", Palette::header}})
        .rule("QHeaderView::section",
              {{"background-color", Palette::header},
               {"color", Palette::headerText},
               {"border", "0"},
               {"border-bottom", solidBorder(Palette::headerRule)},
               {"padding", "5px 7px"},
               {"font-weight", "bold"}})
        .rule({"QLineEdit", "QComboBox"},
              {{"background-color", Palette::panel},
               {"color", Palette::inputText},
               {"border", solidBorder(Palette::fieldBorder)},
               {"border-radius", "4px"},
               {"padding", "4px 8px"},
               {"selection-background-color", Palette::selection}})
        .rule({"QLineEdit:focus", "QComboBox:focus"}, {{"border-color", Palette::accentLight}})
        .rule("QComboBox QAbstractItemView",
              {{"background-color", Palette::raised},
               {"color", Palette::text},
               {"selection-background-color", Palette::selection}})
        .rule("QToolButton", {{"background", "transparent"}, {"border", "1px solid transparent"}, {"border-radius", "4px"}})
        .rule({"QToolButton:hover", "QToolButton:checked"},
              {{"background-color", Palette::buttonHover}, {"border-color", Palette::buttonBorder}})
        .pushButtonRules(QStringLiteral("6px 16px"), {"font-weight", "bold"})
        .scrollBarRules(Qt::Vertical)
        .scrollBarRules(Qt::Horizontal)
        .toString();
}
} // namespace

ScriptedFileDialogs::ScriptedFileDialogs()
    : m_outer(activeScript)
{
    activeScript = this;
}

ScriptedFileDialogs::~ScriptedFileDialogs()
{
    // Scripts must end innermost first. Destroying an outer one early would drop the inner one
    // from use, and the inner one would later restore a pointer to a destroyed object.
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
        // The question is recorded even when no answer is queued, so shown() also lists the
        // dialogs that count as cancelled. An empty string stands for a cancel in both cases.
        script->m_shown.append({caption, filter});
        return script->m_answers.isEmpty() ? QString() : script->m_answers.dequeue();
    }
    // On the heap and guarded: the parent may go while the dialog's own loop runs.
    QPointer<QFileDialog> dialog = new QFileDialog(parent);
    prepareOpenFileDialog(dialog, caption, filter);
    // exec() runs a nested event loop, in which the parent can be destroyed and take its child
    // dialog along. The guarded pointer is then null, so it has to be tested before the dialog is
    // read or deleted.
    const bool chosen = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return QString();
    // value(0) gives an empty string if the list of selected files is empty, where indexing would
    // be out of range.
    const QString path = chosen ? dialog->selectedFiles().value(0) : QString();
    delete dialog;
    return path;
}

void prepareOpenFileDialog(QFileDialog *dialog, const QString &caption, const QString &filter)
{
    dialog->setObjectName(QStringLiteral("openFileDialog"));
    dialog->setStyleSheet(dialogStyleSheet());
    dialog->setWindowTitle(caption);
    dialog->setNameFilter(filter);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // The style sheet depends on this too: it colours Qt's own widgets and has no effect on a
    // native dialog.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // Wide enough for the name, size, type and date columns; small enough for a 1366x768 screen.
    dialog->resize(900, 520);
}
