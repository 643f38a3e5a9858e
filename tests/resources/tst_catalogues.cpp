#include "ui/translator.h"
#include "ui/marineui.h"
#include "tests/support/gamefolder.h"

#include <QProcess>
#include <QXmlStreamReader>
#include <QtTest>

namespace {
struct Message
{
    QString context;
    QString source;
    QString translation;
    bool unfinished = false;
};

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
    QXmlStreamReader xml(&file);
    Message message;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            catalogue.contextBlocks.append(xml.readElementText());
        } else if (xml.name() == QLatin1String("message")) {
            message = Message();
            message.context =
                catalogue.contextBlocks.isEmpty() ? QString() : catalogue.contextBlocks.constLast();
        } else if (xml.name() == QLatin1String("source")) {
            message.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            message.unfinished = xml.attributes().value(QLatin1String("type")) == QLatin1String("unfinished");
            message.translation = xml.readElementText();
            catalogue.messages.append(message);
        }
    }
    if (xml.hasError())
        catalogue.error = QStringLiteral("%1: %2").arg(path, xml.errorString());
    return catalogue;
}

QString describe(const Message &message)
{
    return QStringLiteral("%1: «%2»").arg(message.context, message.source);
}

QSet<QString> keysOf(const Catalogue &catalogue)
{
    QSet<QString> keys;
    for (const Message &message : catalogue.messages)
        keys.insert(describe(message));
    return keys;
}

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
        if (!notProduct.contains(name)
            && QFileInfo::exists(root.filePath(name + QStringLiteral("/CMakeLists.txt"))))
            folders.append(root.filePath(name));
    }
    return folders;
}
} // namespace

class TestCatalogues : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void codeTextsInBothCatalogues();
    void catalogueWellFormed_data();
    void catalogueWellFormed();
    void sameMessagesInBoth();
    void switchToRussianNeverFallsThrough();

private:
    QString previousDir;
    std::unique_ptr<MarineUi::ScriptedMessages> script;
};

void TestCatalogues::init()
{
    previousDir = QDir::currentPath();
    script.reset(new MarineUi::ScriptedMessages);
    script->click(QMessageBox::Ok, 5);
}

void TestCatalogues::cleanup()
{
    script.reset();
    QDir::setCurrent(previousDir);
}

void TestCatalogues::codeTextsInBothCatalogues()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString extracted = scratch.filePath(QStringLiteral("code.ts"));
    const QStringList folders = productFolders();
    QVERIFY(!folders.isEmpty());

    QProcess lupdate;
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(QStringLiteral(ZEL_LUPDATE),
                  QStringList {QStringLiteral("-silent"), QStringLiteral("-no-obsolete"),
                               QStringLiteral("-locations"), QStringLiteral("none"), QStringLiteral("-I"),
                               QStringLiteral(ZEL_SOURCE_DIR)}
                      + folders + QStringList {QStringLiteral("-ts"), extracted});
    QVERIFY2(lupdate.waitForFinished(120000), qPrintable(lupdate.errorString()));
    const QString output = QString::fromLocal8Bit(lupdate.readAll());
    QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0, qPrintable(output));
    if (!output.trimmed().isEmpty())
        qWarning().noquote() << "lupdate:" << output;

    const Catalogue code = readCatalogue(extracted);
    QVERIFY2(code.error.isEmpty(), qPrintable(code.error));
    // The extraction must see the code at all: these texts are known to be there.
    QVERIFY(keysOf(code).contains(QString::fromUtf8("Translator: «Ошибка файла»")));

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
    QTest::addColumn<bool>("mapsToItself");

    QTest::newRow("russian") << QStringLiteral(ZEL_RUSSIAN_CATALOGUE) << true;
    QTest::newRow("english") << QStringLiteral(ZEL_ENGLISH_CATALOGUE) << false;
}

void TestCatalogues::catalogueWellFormed()
{
    QFETCH(QString, path);
    QFETCH(bool, mapsToItself);

    const Catalogue catalogue = readCatalogue(path);
    QVERIFY2(catalogue.error.isEmpty(), qPrintable(catalogue.error));
    QVERIFY(!catalogue.messages.isEmpty());

    QStringList problems;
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
        if (mapsToItself && (message.unfinished || message.translation != message.source))
            problems.append(key + QStringLiteral(" is not translated to itself"));
        if (!message.unfinished && message.translation.isEmpty())
            problems.append(key + QStringLiteral(" has an empty finished translation"));
        if (message.unfinished && !message.translation.isEmpty())
            problems.append(key + QStringLiteral(" is unfinished but holds a translation"));
    }
    QVERIFY2(problems.isEmpty(), qPrintable(QFileInfo(path).fileName() + listed(problems)));
}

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

// The main window's instance and the settings dialog's are both installed. When the first
// switches to Russian, no text may fall through to the English catalogue of the second.
void TestCatalogues::switchToRussianNeverFallsThrough()
{
    TestGameFolder game;
    QVERIFY(
        game.writeFile(QStringLiteral("RESOURCE/INI/texts/language.ini"), "defaultLanguage = english\r\n"));
    QDir::setCurrent(game.path());

    const Catalogue english = readCatalogue(QStringLiteral(ZEL_ENGLISH_CATALOGUE));
    QVERIFY2(english.error.isEmpty(), qPrintable(english.error));
    QList<Message> translated;
    for (const Message &message : english.messages) {
        if (!message.unfinished)
            translated.append(message);
    }
    QVERIFY(!translated.isEmpty());

    Translator mainWindows;
    Translator settingsDialogs;
    QCOMPARE(mainWindows.getCurrentLang(), int(Translator::langEnglish));
    QCOMPARE(settingsDialogs.getCurrentLang(), int(Translator::langEnglish));

    QStringList problems;
    const auto shown = [](const Message &message) {
        return QCoreApplication::translate(message.context.toUtf8().constData(),
                                           message.source.toUtf8().constData());
    };
    for (const Message &message : qAsConst(translated)) {
        if (shown(message) != message.translation)
            problems.append(describe(message) + QStringLiteral(" not shown in English"));
    }
    QVERIFY2(problems.isEmpty(), qPrintable(listed(problems)));

    mainWindows.incrementCurrentLang();
    QCOMPARE(mainWindows.getCurrentLang(), int(Translator::langRussian));
    for (const Message &message : qAsConst(translated)) {
        if (shown(message) != message.source)
            problems.append(describe(message) + QStringLiteral(" shows \"") + shown(message)
                            + QLatin1Char('"'));
    }
    QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("fell through to English:") + listed(problems)));
}

QTEST_MAIN(TestCatalogues)
#include "tst_catalogues.moc"
