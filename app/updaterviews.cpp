/*
 * Turns the updater's reports into changes of Qt widgets. The object is the updater's output from
 * construction to destruction; log and progress reports look up their widget and are dropped when
 * it was never set or is already destroyed, since the QPointer members then read as null. A
 * rendering start freezes a view, paragraphs are appended to its document, and the finish shows it
 * from the top. Alerts need no widget and go to a message box.
 */
#include "app/updaterviews.h"

#include "ui/marineui.h"
#include "ui/translator.h"
#include "updater/updater.h"

#include <QProgressBar>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

// MainWindow passes the translator's language on to the updater, so renumbering Russian on one
// side has to stop the build.
static_assert(Updater::kRussian == Translator::langRussian,
              "the updater numbers the languages as the translator");

namespace {
QRgb colourOf(ReportDocument::Look look)
{
    namespace Palette = MarineUi::Palette;
    switch (look) {
    case ReportDocument::Look::Title:
        return Palette::changeLogTitle;
    case ReportDocument::Look::NewGame:
        return Palette::changeLogNewGame;
    case ReportDocument::Look::NoNewGame:
        return Palette::changeLogNoNewGame;
    case ReportDocument::Look::Text:
        break;
    }
    // Look::Text breaks out of the switch to get here, and a value outside the enumeration would
    // end here too.
    return Palette::changeLogText;
}
} // namespace

UpdaterViews::UpdaterViews(Updater &updater)
    : updater(updater)
{
    updater.setOutput(this);
}

UpdaterViews::~UpdaterViews()
{
    // The updater is held by reference and called here, so it must outlive this object.
    updater.setOutput(nullptr);
}

bool UpdaterViews::setGameTextWidget(QTextEdit *view)
{
    if (!view)
        return false;
    gameView = view;
    return true;
}

bool UpdaterViews::setLaunchTextWidget(QTextEdit *view)
{
    if (!view)
        return false;
    launcherView = view;
    return true;
}

bool UpdaterViews::setGameProgressWidget(QProgressBar *bar)
{
    if (!bar)
        return false;
    // The parameter hides the member of the same name, hence this->.
    this->bar = bar;
    return true;
}

QTextEdit *UpdaterViews::view(UpdaterLog log) const
{
    // A log other than Game goes to the launcher view.
    return log == UpdaterLog::Game ? gameView : launcherView;
}

bool UpdaterViews::showsLog(UpdaterLog log) const
{
    return view(log);
}

void UpdaterViews::logCleared(UpdaterLog log)
{
    if (QTextEdit *shown = view(log))
        shown->clear();
}

void UpdaterViews::paragraphAdded(UpdaterLog log, const ReportDocument::Paragraph &paragraph)
{
    if (QTextEdit *shown = view(log))
        appendParagraph(shown, paragraph);
}

void UpdaterViews::appendParagraph(QTextEdit *view, const ReportDocument::Paragraph &paragraph)
{
    // Service texts are never read as markup: QTextEdit::append would guess, and show an
    // "<img src=...>" in an entry as a picture fetched from wherever it points.
    QTextBlockFormat block;
    block.setAlignment(paragraph.alignment);
    QTextCharFormat characters;
    characters.setForeground(QColor(colourOf(paragraph.look)));
    characters.setFontWeight(paragraph.bold ? QFont::Bold : QFont::Normal);
    QTextCursor cursor(view->document());
    cursor.movePosition(QTextCursor::End);
    // An empty document already holds one block. The first paragraph takes it over, because
    // insertBlock would leave a blank line on top: three paragraphs make three blocks, not four.
    if (view->document()->isEmpty()) {
        cursor.setBlockFormat(block);
        cursor.setBlockCharFormat(characters);
    } else {
        cursor.insertBlock(block, characters);
    }
    cursor.insertText(paragraph.text, characters);
}

void UpdaterViews::renderingStarted(UpdaterLog log)
{
    // A change log of hundreds of entries is laid out once, at the end, not after each one.
    if (QTextEdit *shown = view(log))
        shown->setUpdatesEnabled(false);
}

void UpdaterViews::renderingFinished(UpdaterLog log)
{
    QTextEdit *shown = view(log);
    if (!shown)
        return;
    // Undoes the freeze of renderingStarted; a start without this call would leave the view
    // unpainted.
    shown->setUpdatesEnabled(true);
    shown->moveCursor(QTextCursor::Start);
    shown->ensureCursorVisible();
    // Making the cursor visible scrolls only as far as needed, which may stop short of the very
    // top.
    shown->verticalScrollBar()->setValue(0);
}

bool UpdaterViews::showsProgress() const
{
    return bar;
}

void UpdaterViews::progressFormatChanged(const QString &format)
{
    if (bar)
        bar->setFormat(format);
}

void UpdaterViews::progressChanged(int value, int maximum)
{
    if (!bar)
        return;
    // The maximum first: a value above the old maximum would be ignored.
    bar->setMaximum(maximum);
    bar->setValue(value);
}

void UpdaterViews::alert(Alert kind, const QString &title, const QString &text)
{
    // The box has no parent window. A kind other than Critical gets the information icon.
    MarineUi::plainMessage(
        nullptr, kind == Alert::Critical ? QMessageBox::Critical : QMessageBox::Information, title, text);
}
