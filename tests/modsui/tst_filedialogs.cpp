// The open-file dialog of the mod windows as a player sees it: Qt's own dialog, its every
// label and button in the interface language, and following a switch.

#include "modsui/filedialogs.h"

#include "tests/support/eventwait.h"
#include "tests/support/gamefolder.h"
#include "tests/support/showntexts.h"
#include "ui/marineui.h"
#include "ui/translator.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QtTest>

class TestFileDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void texts_data();
    void texts();

private:
    std::unique_ptr<MarineUi::ScriptedMessages> script;
};

void TestFileDialogs::init()
{
    script.reset(new MarineUi::ScriptedMessages);
}

void TestFileDialogs::cleanup()
{
    script.reset();
}

void TestFileDialogs::texts_data()
{
    QTest::addColumn<bool>("english");
    QTest::newRow("russian") << false;
    QTest::newRow("english") << true;
}

void TestFileDialogs::texts()
{
    QFETCH(bool, english);

    TestGameFolder game;
    QVERIFY(game.writeFile(QStringLiteral("RESOURCE/INI/texts/language.ini"),
                           english ? "defaultLanguage = english\r\n" : "defaultLanguage = russian\r\n"));
    Translator translator(game.path());

    QFileDialog dialog;
    const QString caption = english ? QStringLiteral("Choose mod archive") : QStringLiteral("Выберите архив мода");
    prepareOpenFileDialog(&dialog, caption, QStringLiteral("ZIP (*.zip)"));
    QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(dialog.fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptOpen);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // Its labels ("Look in:", "File name:", "Files of type:") and buttons ("Open", "Cancel").
    const auto foreign = [&dialog](bool inEnglish) {
        QStringList found;
        for (const QString &text : shownTexts(&dialog)) {
            if (inEnglish ? hasCyrillic(text) : latinOnly(text))
                found.append(text);
        }
        return found;
    };
    QStringList buttons;
    for (const QAbstractButton *button : dialog.findChild<QDialogButtonBox *>()->buttons())
        buttons.append(button->text().remove(QLatin1Char('&')));
    buttons.sort();
    const QStringList wanted = english ? QStringList {"Cancel", "Open"} : QStringList {"Открыть", "Отмена"};
    QCOMPARE(buttons, wanted);
    const QStringList texts = shownTexts(&dialog);
    QVERIFY2(texts.size() >= 5, qPrintable(texts.join(QStringLiteral(" | "))));
    QVERIFY2(foreign(english).isEmpty(), qPrintable(foreign(english).join(QStringLiteral(" | "))));

    // A switch while it is open: Qt re-labels its own dialog once it hears of the change (the
    // caption is the window's, chosen when the dialog opened).
    translator.incrementCurrentLang();
    const auto foreignOfQt = [&] {
        return foreign(!english).filter(QRegularExpression(QStringLiteral("^(?!openFileDialog: )")));
    };
    QVERIFY2(waitUntil([&] { return foreignOfQt().isEmpty(); }), qPrintable(foreignOfQt().join(QStringLiteral(" | "))));
}

QTEST_MAIN(TestFileDialogs)
#include "tst_filedialogs.moc"
