/*
 * Checks the Russian and English translation catalogues against the code, against each other and
 * against a set of wording rules. readCatalogue() turns a .ts file into a flat list of messages,
 * and describe() gives each one the key by which the comparisons match them. catalogueProblems()
 * holds the rules; it runs over the real catalogues and over one-message files written for the
 * purpose, which show that each rule fires. The last test goes through live Translator objects
 * instead and looks at the text Qt would show. Problems are mostly collected into a list and
 * reported together, so one run names them all.
 */
#include "ui/translator.h"
#include "ui/marineui.h"
#include "tests/support/gamefolder.h"

#include <algorithm>

#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtTest>

namespace {
// One message element together with the name of the context around it. Only the type "unfinished"
// sets the flag; a message with any other type, or none, counts as finished.
struct Message
{
    QString context;
    QString source;
    QString translation;
    bool unfinished = false;
};

// What readCatalogue() got out of a file. A non-empty error means the messages may be missing or
// cut short, so look at it before relying on them.
struct Catalogue
{
    QList<Message> messages;
    QStringList contextBlocks; // the name of every <context> element, in file order
    QString error;
};

Catalogue readCatalogue(const QString &path)
{
    Catalogue catalogue;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        catalogue.error = QStringLiteral("cannot open %1").arg(path);
        return catalogue;
    }
    // The loop also ends on malformed XML, because atEnd() turns true after an error; hasError()
    // below tells the two endings apart.
    QXmlStreamReader xml(&file);
    Message message;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            catalogue.contextBlocks.append(xml.readElementText());
        } else if (xml.name() == QLatin1String("message")) {
            // Starts from a blank message, so that nothing of the previous one carries over.
            message = Message();
            message.context =
                catalogue.contextBlocks.isEmpty() ? QString() : catalogue.contextBlocks.constLast();
        } else if (xml.name() == QLatin1String("source")) {
            message.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // The attribute has to be read first: readElementText() moves the reader on to the end
            // tag, where the attributes are gone.
            message.unfinished = xml.attributes().value(QLatin1String("type")) == QLatin1String("unfinished");
            message.translation = xml.readElementText();
            catalogue.messages.append(message);
        }
    }
    // Messages read before the error stay in the list.
    if (xml.hasError())
        catalogue.error = QStringLiteral("%1: %2").arg(path, xml.errorString());
    return catalogue;
}

// The key of a message as well as its name in reports: context Mods and source X give "Mods: «X»".
// Messages that share context and source share the key, whatever else sets them apart in the file.
QString describe(const Message &message)
{
    return QStringLiteral("%1: «%2»").arg(message.context, message.source);
}

// The translation client's contexts: language names and its own messages, English in both
// catalogues and outside what the interface must word in each language.
const QStringList kLanguageNameContexts {QStringLiteral("WebTranslator"), QStringLiteral("WebTts")};
// Texts without Cyrillic that are names and read the same in both languages.
const QStringList kNames {QStringLiteral("ZEL Launcher"), QStringLiteral("zelmora.ru\n")};

// One letter from the Cyrillic block is enough, so "Mod обновлён" counts as Cyrillic.
bool hasCyrillic(const QString &text)
{
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    return text.contains(cyrillic);
}

// Gives the distinct placeholders in sorted order, so a translation may reorder or repeat them:
// "%1/%2" and "%2 of %1" both give %1, %2. Only one digit is matched, so "%10" counts as %1.
QStringList placeholders(const QString &text)
{
    static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    QStringList found;
    QRegularExpressionMatchIterator matches = placeholder.globalMatch(text);
    while (matches.hasNext())
        found.append(matches.next().captured());
    found.removeDuplicates();
    found.sort();
    return found;
}

// Selects which half of the rules in catalogueProblems() applies.
enum class Language { Russian, English };

// What is wrong with a catalogue of the language: its layout, and every interface text that
// lacks its form in the language. The Russian catalogue maps the Russian source texts to
// themselves and gives the English ones (the download helper's, the request class's) a
// Russian form; the English catalogue translates everything, in Latin letters only.
QStringList catalogueProblems(const Catalogue &catalogue, Language language)
{
    QStringList problems;
    // A file that could not be read in full is reported alone; the rules would only add misleading
    // problems about its remains.
    if (!catalogue.error.isEmpty())
        return {catalogue.error};
    // Without this an empty catalogue would pass, since the loops below would have nothing to
    // object to.
    if (catalogue.messages.isEmpty())
        problems.append(QStringLiteral("no messages"));
    // A context name met a second time means that its messages are spread over separate blocks.
    QSet<QString> contexts;
    for (const QString &context : catalogue.contextBlocks) {
        if (contexts.contains(context))
            problems.append(QStringLiteral("context %1 split into several blocks").arg(context));
        contexts.insert(context);
    }
    QSet<QString> seen;
    for (const Message &message : catalogue.messages) {
        const QString key = describe(message);
        if (seen.contains(key))
            problems.append(key + QStringLiteral(" appears twice"));
        seen.insert(key);
        // This check and the next tie the flag to the text: finished goes with a translation,
        // unfinished with none.
        if (!message.unfinished && message.translation.isEmpty())
            problems.append(key + QStringLiteral(" has an empty finished translation"));
        if (message.unfinished && !message.translation.isEmpty())
            problems.append(key + QStringLiteral(" is unfinished but holds a translation"));
        // Unfinished messages are left out, as their empty text would lack every placeholder and
        // be reported a second time.
        if (!message.unfinished && placeholders(message.translation) != placeholders(message.source))
            problems.append(key + QStringLiteral(" does not keep the placeholders of its source"));
        // Stands before the exemption for language names, so those must be in Latin letters here
        // too.
        if (language == Language::English && hasCyrillic(message.translation))
            problems.append(key + QStringLiteral(" has Cyrillic in its English form \"") + message.translation
                            + QLatin1Char('"'));

        // These contexts may stay unfinished in either catalogue. Once finished, they are held to
        // the other rules like the rest.
        const bool languageNames = kLanguageNameContexts.contains(message.context);
        if (message.unfinished) {
            if (!languageNames)
                problems.append(key + QStringLiteral(" is unfinished"));
            // Nothing below applies to a message without a translation, so an ordinary unfinished
            // one yields a single problem.
            continue;
        }
        if (language == Language::English)
            continue;
        // In the Russian catalogue the source decides the case. Russian sources, listed names and
        // language names must map to themselves; any other source is English and needs at least
        // one Cyrillic letter in its translation, so "Неожиданный HTTP-статус %1" passes in spite
        // of its "HTTP".
        if (languageNames || hasCyrillic(message.source) || kNames.contains(message.source)) {
            if (message.translation != message.source)
                problems.append(key + QStringLiteral(" is not translated to itself"));
        } else if (!hasCyrillic(message.translation)) {
            problems.append(key + QStringLiteral(" has no Russian form"));
        }
    }
    return problems;
}

// Reduces a catalogue to its keys for set comparison. Duplicates collapse, and neither the
// translations nor the error come along, so a caller that cares about those must look at the
// catalogue itself.
QSet<QString> keysOf(const Catalogue &catalogue)
{
    QSet<QString> keys;
    for (const Message &message : catalogue.messages)
        keys.insert(describe(message));
    return keys;
}

// Takes a copy so that it can sort it: problems gathered from a QSet come in no fixed order. The
// leading line break puts the first entry below the heading the caller prints.
QString listed(QStringList problems)
{
    problems.sort();
    return QStringLiteral("\n  ") + problems.join(QStringLiteral("\n  "));
}

// Every top-level folder with its own CMakeLists.txt is product code, except these.
QStringList productFolders()
{
    const QDir root(QStringLiteral(ZEL_SOURCE_DIR));
    const QStringList notProduct {QStringLiteral("tests"), QStringLiteral("benchmarks"),
                                  QStringLiteral("resources")};
    QStringList folders;
    for (const QString &name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        // The folders are looked up on disk, so a new one with a CMakeLists.txt is covered without
        // a change here.
        if (!notProduct.contains(name)
            && QFileInfo::exists(root.filePath(name + QStringLiteral("/CMakeLists.txt"))))
            folders.append(root.filePath(name));
    }
    return folders;
}
} // namespace

// Holds the checks over the real catalogues, the trial of the rules themselves and the live
// language switch. Qt Test runs init() and cleanup() around each test function and each data row,
// so the message script they manage is fresh every time.
class TestCatalogues : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void codeTextsInBothCatalogues();
    void catalogueWellFormed_data();
    void catalogueWellFormed();
    void catalogueRules_data();
    void catalogueRules();
    void sameMessagesInBoth();
    void closingLinesClaimNoSuccess_data();
    void closingLinesClaimNoSuccess();
    void switchToRussianNeverFallsThrough();

private:
    std::unique_ptr<MarineUi::ScriptedMessages> script;
};

void TestCatalogues::init()
{
    // The new script is built before reset() drops the old one. Since cleanup() has emptied the
    // pointer by then, two scripts never exist side by side.
    script.reset(new MarineUi::ScriptedMessages);
    script->click(QMessageBox::Ok, 5);
}

void TestCatalogues::cleanup()
{
    script.reset();
}

// Lets lupdate extract the texts of the product folders into a scratch catalogue, then looks up
// each key in both real ones. It works in one direction: a catalogue text that the code no longer
// uses does not fail here, nor does an unfinished one, because only keys are compared.
void TestCatalogues::codeTextsInBothCatalogues()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString extracted = scratch.filePath(QStringLiteral("code.ts"));
    const QStringList folders = productFolders();
    QVERIFY(!folders.isEmpty());

    QProcess lupdate;
    // Puts warnings and errors into the one stream that readAll() returns below.
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    // The source root is given as an include path because the code names its headers from there,
    // as in "ui/translator.h". Locations are left out, since only contexts and sources are
    // compared.
    lupdate.start(QStringLiteral(ZEL_LUPDATE),
                  QStringList {QStringLiteral("-silent"), QStringLiteral("-no-obsolete"),
                               QStringLiteral("-locations"), QStringLiteral("none"), QStringLiteral("-I"),
                               QStringLiteral(ZEL_SOURCE_DIR)}
                      + folders + QStringList {QStringLiteral("-ts"), extracted});
    // Allows two minutes. It also fails when the program could not be started, and errorString()
    // then gives the reason.
    QVERIFY2(lupdate.waitForFinished(120000), qPrintable(lupdate.errorString()));
    const QString output = QString::fromLocal8Bit(lupdate.readAll());
    // The exit code means something only after a normal exit, so both are checked.
    QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0, qPrintable(output));
    // Output from a successful run does not fail the test but is kept visible in the log.
    if (!output.trimmed().isEmpty())
        qWarning().noquote() << "lupdate:" << output;

    const Catalogue code = readCatalogue(extracted);
    QVERIFY2(code.error.isEmpty(), qPrintable(code.error));
    // The extraction must see the code at all: these texts are known to be there.
    QVERIFY(keysOf(code).contains(QString::fromUtf8("Translator: «Ошибка файла»")));

    // A catalogue that cannot be opened gives an empty set here, and every text is then reported
    // as missing from it.
    const QSet<QString> russian = keysOf(readCatalogue(QStringLiteral(ZEL_RUSSIAN_CATALOGUE)));
    const QSet<QString> english = keysOf(readCatalogue(QStringLiteral(ZEL_ENGLISH_CATALOGUE)));
    QStringList missing;
    for (const Message &message : code.messages) {
        const QString key = describe(message);
        if (!russian.contains(key))
            missing.append(key + QStringLiteral(" not in ZELLauncher_ru_RU.ts"));
        if (!english.contains(key))
            missing.append(key + QStringLiteral(" not in ZELLauncher_en_US.ts"));
    }
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("tr() texts missing from a catalogue:") + listed(missing)));
}

void TestCatalogues::catalogueWellFormed_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("english");

    QTest::newRow("russian") << QStringLiteral(ZEL_RUSSIAN_CATALOGUE) << false;
    QTest::newRow("english") << QStringLiteral(ZEL_ENGLISH_CATALOGUE) << true;
}

// Applies the rules to one real catalogue and prints all of its problems under the file's name.
void TestCatalogues::catalogueWellFormed()
{
    QFETCH(QString, path);
    QFETCH(bool, english);

    const QStringList problems =
        catalogueProblems(readCatalogue(path), english ? Language::English : Language::Russian);
    QVERIFY2(problems.isEmpty(), qPrintable(QFileInfo(path).fileName() + listed(problems)));
}

// The rules above on small catalogues, each with one fault or none: the check over the real
// catalogues is only as good as these.
void TestCatalogues::catalogueRules_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("translation"); // null: unfinished
    QTest::addColumn<QString>("problem"); // empty: none

    const QString russianSource = QStringLiteral("Мод обновлён");
    const QString englishSource = QStringLiteral("Unexpected HTTP status %1");
    QTest::newRow("english complete") << true << "Mods" << russianSource << "Mod updated" << QString();
    QTest::newRow("english unfinished")
        << true << "Mods" << russianSource << QString() << "Mods: «Мод обновлён» is unfinished";
    // The exemption of the language name contexts: the same state under "Mods" is a problem in the
    // row above.
    QTest::newRow("english unfinished language name")
        << true << "WebTranslator" << "Afrikaans" << QString() << QString();
    // The translation keeps %1 and %2, so that only the Cyrillic rule fires; catalogueRules()
    // accepts exactly one problem per faulty row.
    QTest::newRow("english with Cyrillic")
        << true << "Updater" << "Загрузка %1/%2" << "Загрузка %1/%2" << "has Cyrillic in its English form";
    QTest::newRow("english partly Cyrillic")
        << true << "Mods" << russianSource << "Mod обновлён" << "has Cyrillic in its English form";
    QTest::newRow("english Cyrillic language name")
        << true << "WebTranslator" << "Russian" << "Русский" << "has Cyrillic in its English form";
    QTest::newRow("english of an english source") << true << "FileDownloader" << englishSource << englishSource
                                                  << QString();
    // The source has %1 and %2, the translation only %1, so the two lists differ.
    QTest::newRow("english lost placeholder")
        << true << "Updater" << "Загрузка %1/%2" << "Downloading %1" << "does not keep the placeholders";
    QTest::newRow("russian of a russian source") << false << "Mods" << russianSource << russianSource << QString();
    // Differs from the source in one letter, е for ё, which is enough: the comparison is exact.
    QTest::newRow("russian source changed")
        << false << "Mods" << russianSource << "Мод обновлен" << "is not translated to itself";
    QTest::newRow("russian unfinished")
        << false << "Mods" << russianSource << QString() << "Mods: «Мод обновлён» is unfinished";
    QTest::newRow("russian form of an english source")
        << false << "FileDownloader" << englishSource << "Неожиданный HTTP-статус %1" << QString();
    QTest::newRow("english source left english")
        << false << "FileDownloader" << englishSource << englishSource << "has no Russian form";
    // The text has Cyrillic letters, so the rule on the Russian form is met and the lost %1 is the
    // only problem.
    QTest::newRow("russian lost placeholder") << false << "FileDownloader" << englishSource
                                              << "Неожиданный HTTP-статус" << "does not keep the placeholders";
    // Has no Cyrillic and would need a Russian form if it were not listed in kNames.
    QTest::newRow("russian name") << false << "MainWindow" << "ZEL Launcher" << "ZEL Launcher" << QString();
    QTest::newRow("russian language name") << false << "WebTranslator" << "Afrikaans" << "Afrikaans" << QString();
}

// Writes the row as a catalogue with a single message and reads it back through readCatalogue(),
// so the reader is tried along with the rules.
void TestCatalogues::catalogueRules()
{
    QFETCH(bool, english);
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, translation);
    QFETCH(QString, problem);

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    QFile file(scratch.filePath(QStringLiteral("catalogue.ts")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QXmlStreamWriter xml(&file);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("TS"));
    xml.writeStartElement(QStringLiteral("context"));
    xml.writeTextElement(QStringLiteral("name"), context);
    xml.writeStartElement(QStringLiteral("message"));
    xml.writeTextElement(QStringLiteral("source"), source);
    xml.writeStartElement(QStringLiteral("translation"));
    // Null and not merely empty marks the row as unfinished. The attribute must be written before
    // any characters, while the start tag is still open.
    if (translation.isNull())
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("unfinished"));
    xml.writeCharacters(translation);
    // Closes all the elements still open, from translation out to TS.
    xml.writeEndDocument();
    // Flushes the text to disk before the file is opened again by name.
    file.close();

    const QStringList problems =
        catalogueProblems(readCatalogue(file.fileName()), english ? Language::English : Language::Russian);
    if (problem.isEmpty()) {
        QVERIFY2(problems.isEmpty(), qPrintable(listed(problems)));
    } else {
        // Exactly one problem: a fault must trigger its own rule and no other. The row holds just
        // a part of the expected message.
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.at(0).contains(problem), qPrintable(problems.at(0)));
    }
}

// Takes the set difference both ways, so a key present on one side only is reported with the file
// that has it. Translations are not compared.
void TestCatalogues::sameMessagesInBoth()
{
    const QSet<QString> russian = keysOf(readCatalogue(QStringLiteral(ZEL_RUSSIAN_CATALOGUE)));
    const QSet<QString> english = keysOf(readCatalogue(QStringLiteral(ZEL_ENGLISH_CATALOGUE)));
    QStringList problems;
    for (const QString &key : russian - english)
        problems.append(key + QStringLiteral(" only in ZELLauncher_ru_RU.ts"));
    for (const QString &key : english - russian)
        problems.append(key + QStringLiteral(" only in ZELLauncher_en_US.ts"));
    QVERIFY2(problems.isEmpty(), qPrintable(listed(problems)));
}

// The drivers end with these lines whatever became of the updates: after every server
// failed ("skipped") too. The Russian says the process is over; the English must not say
// more than that.
void TestCatalogues::closingLinesClaimNoSuccess_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("launcher") << QStringLiteral("✅ Процесс обновления лаунчера завершен. Версия: %1");
    QTest::newRow("game") << QStringLiteral("✅ Процесс обновления игры завершен. Версия: %1");
}

void TestCatalogues::closingLinesClaimNoSuccess()
{
    QFETCH(QString, source);
    const Catalogue english = readCatalogue(QStringLiteral(ZEL_ENGLISH_CATALOGUE));
    QVERIFY2(english.error.isEmpty(), qPrintable(english.error));
    // Searches by source alone, whatever the context, and takes the first match.
    const auto found = std::find_if(english.messages.cbegin(), english.messages.cend(),
                                    [&source](const Message &message) { return message.source == source; });
    QVERIFY2(found != english.messages.cend(), qPrintable(source));
    QVERIFY2(!found->translation.contains(QStringLiteral("success"), Qt::CaseInsensitive),
             qPrintable(found->translation));
    // Also rules out an empty translation, which would pass the check for "success" above.
    QVERIFY(found->translation.endsWith(QStringLiteral("Version: %1")));
}

// The main window's instance and the settings dialog's are both installed. When the first
// switches to Russian, no text may fall through to the English catalogue of the second.
void TestCatalogues::switchToRussianNeverFallsThrough()
{
    TestGameFolder game;
    // Written before the Translators are made, which get this folder's path and must both report
    // English below.
    QVERIFY(
        game.writeFile(QStringLiteral("RESOURCE/INI/texts/language.ini"), "defaultLanguage = english\r\n"));

    const Catalogue english = readCatalogue(QStringLiteral(ZEL_ENGLISH_CATALOGUE));
    QVERIFY2(english.error.isEmpty(), qPrintable(english.error));
    QList<Message> translated;
    for (const Message &message : english.messages) {
        // Unfinished messages have no English wording to compare with what is shown.
        if (!message.unfinished)
            translated.append(message);
    }
    QVERIFY(!translated.isEmpty());

    // Qt asks the translator installed last first and goes on to the earlier ones if it has no
    // text, so the order of these two objects is part of the case.
    Translator mainWindows(game.path());
    Translator settingsDialogs(game.path());
    QCOMPARE(mainWindows.getCurrentLang(), int(Translator::langEnglish));
    QCOMPARE(settingsDialogs.getCurrentLang(), int(Translator::langEnglish));

    QStringList problems;
    // Asks Qt as tr() would. Sources are passed as UTF-8 because many are Cyrillic. If no
    // translator knows the text, Qt returns the source itself.
    const auto shown = [](const Message &message) {
        return QCoreApplication::translate(message.context.toUtf8().constData(),
                                           message.source.toUtf8().constData());
    };
    // The starting point: unless English is really shown here, the check after the switch would
    // prove nothing.
    for (const Message &message : qAsConst(translated)) {
        if (shown(message) != message.translation)
            problems.append(describe(message) + QStringLiteral(" not shown in English"));
    }
    QVERIFY2(problems.isEmpty(), qPrintable(listed(problems)));

    // In Russian, each text shows its Russian form: the source, or the Russian catalogue's
    // wording of an English source.
    QHash<QString, QString> russianForms;
    // The range is a member of the temporary catalogue, which keeps the whole temporary alive
    // until the loop ends.
    for (const Message &message : readCatalogue(QStringLiteral(ZEL_RUSSIAN_CATALOGUE)).messages)
        russianForms.insert(describe(message), message.translation);
    // Only the first instance is switched; the second is left as it was, in English.
    mainWindows.incrementCurrentLang();
    QCOMPARE(mainWindows.getCurrentLang(), int(Translator::langRussian));
    for (const Message &message : qAsConst(translated)) {
        // A key without an entry in the Russian catalogue gives an empty string here and so is
        // reported as well. The list was found empty just above, so it holds only the problems of
        // this pass.
        if (shown(message) != russianForms.value(describe(message)))
            problems.append(describe(message) + QStringLiteral(" shows \"") + shown(message)
                            + QLatin1Char('"'));
    }
    QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("fell through to English:") + listed(problems)));
}

// Creates the application object before the tests run; translators are installed on it. The class
// is declared in a .cpp file, so its moc output has to be included below.
QTEST_MAIN(TestCatalogues)
#include "tst_catalogues.moc"
