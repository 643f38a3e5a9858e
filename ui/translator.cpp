#include "ui/translator.h"

#include "core/customsettings.h"
#include "core/gamelayout.h"
#include "ui/marineui.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QPair>
#include <QRegularExpression>
#include <QVector>
#include <QXmlStreamReader>

#include <array>

// Outside any namespace: the resource initialiser is declared by the macro at the call site.
static void initCatalogueResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(translations);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace {
const QString kLanguageKey = QStringLiteral("defaultLanguage");

// Qt's own texts in Russian, one translation for the whole program: a box or the file dialog
// shows the same buttons whichever window opened it. Installed while any Translator lives and
// its last applied language is Russian; English is Qt's source language and needs none.
struct QtTexts
{
    QTranslator russian;
    int instances = 0;
};

QtTexts &qtTexts()
{
    static QtTexts texts;
    return texts;
}

// One message of the catalogues in both languages, with what finds its filled-in form on
// screen: the form's words as they stand, each %n any text.
struct WordedMessage
{
    std::array<QString, 2> forms;
    std::array<QRegularExpression, 2> patterns;
    // For each capture of a pattern, the placeholder number it fills.
    std::array<QVector<int>, 2> captured;
    // How much of each form is words rather than placeholders: the message that explains
    // more of a text is the one it was made from.
    std::array<int, 2> wordLength {{0, 0}};
};

const QRegularExpression &placeholder()
{
    static const QRegularExpression pattern(QStringLiteral("%([1-9])"));
    return pattern;
}

// `form` as a pattern that matches it with every %n filled; a number that comes again must
// be filled the same.
void compile(WordedMessage &message, int language)
{
    const QString &form = message.forms[language];
    QString pattern = QStringLiteral("^");
    QVector<int> &captured = message.captured[language];
    int words = 0;
    int position = 0;
    QRegularExpressionMatchIterator found = placeholder().globalMatch(form);
    while (found.hasNext()) {
        const QRegularExpressionMatch match = found.next();
        const QString literal = form.mid(position, match.capturedStart() - position);
        words += literal.size();
        pattern += QRegularExpression::escape(literal);
        const int number = match.captured(1).toInt();
        const int earlier = captured.indexOf(number);
        if (earlier >= 0) {
            pattern += QStringLiteral("\\%1").arg(earlier + 1);
        } else {
            captured.append(number);
            pattern += QStringLiteral("(.*?)");
        }
        position = match.capturedEnd();
    }
    words += form.size() - position;
    pattern += QRegularExpression::escape(form.mid(position)) + QLatin1Char('$');
    message.wordLength[language] = words;
    message.patterns[language] = QRegularExpression(
        pattern, QRegularExpression::DotMatchesEverythingOption | QRegularExpression::UseUnicodePropertiesOption);
}

struct CatalogueEntry
{
    QPair<QString, QString> key; // context, source
    QString translation;
};

// The entries of one embedded catalogue source in file order; an unfinished entry reads as
// its source, as the loaded catalogue shows it.
QVector<CatalogueEntry> catalogueEntries(const QString &resource)
{
    QVector<CatalogueEntry> entries;
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            const QString translation = xml.readElementText();
            entries.append({{context, source}, translation.isEmpty() ? source : translation});
        }
    }
    return entries;
}

// Every message whose two forms differ, read once from the catalogues' embedded sources, in
// the Russian catalogue's order: of two messages that explain a text equally well, the first
// is taken, the same in every run.
const QVector<WordedMessage> &wordedMessages()
{
    static const QVector<WordedMessage> messages = [] {
        QHash<QPair<QString, QString>, QString> english;
        for (const CatalogueEntry &entry : catalogueEntries(QStringLiteral(":/translations/ZELLauncher_en_US.ts")))
            english.insert(entry.key, entry.translation);
        QVector<WordedMessage> all;
        for (const CatalogueEntry &entry : catalogueEntries(QStringLiteral(":/translations/ZELLauncher_ru_RU.ts"))) {
            WordedMessage message;
            message.forms[Translator::langRussian] = entry.translation;
            message.forms[Translator::langEnglish] = english.value(entry.key, entry.key.second);
            if (message.forms[0] == message.forms[1])
                continue;
            compile(message, Translator::langRussian);
            compile(message, Translator::langEnglish);
            // A form of placeholders alone would claim any text.
            if (message.wordLength[0] > 0 && message.wordLength[1] > 0)
                all.append(message);
        }
        return all;
    }();
    return messages;
}

// Nested messages are rare and shallow; the bound keeps a pathological text cheap.
constexpr int kDeepestFilling = 3;

QString reworded(const QString &text, int from, int to, int depth)
{
    if (text.isEmpty() || depth > kDeepestFilling)
        return text;
    const WordedMessage *best = nullptr;
    QRegularExpressionMatch bestMatch;
    for (const WordedMessage &message : wordedMessages()) {
        if (best && message.wordLength[from] <= best->wordLength[from])
            continue;
        const QRegularExpressionMatch match = message.patterns[from].match(text);
        if (match.hasMatch()) {
            best = &message;
            bestMatch = match;
        }
    }
    if (!best) {
        if (!text.contains(QLatin1Char('\n')))
            return text;
        QStringList lines = text.split(QLatin1Char('\n'));
        for (QString &line : lines)
            line = reworded(line, from, to, depth);
        return lines.join(QLatin1Char('\n'));
    }

    QHash<int, QString> fillings;
    for (int capture = 0; capture < best->captured[from].size(); ++capture)
        fillings.insert(best->captured[from].at(capture),
                        reworded(bestMatch.captured(capture + 1), from, to, depth + 1));
    const QString &form = best->forms[to];
    QString result;
    int position = 0;
    QRegularExpressionMatchIterator found = placeholder().globalMatch(form);
    while (found.hasNext()) {
        const QRegularExpressionMatch match = found.next();
        const int number = match.captured(1).toInt();
        // Forms that disagree on their placeholders cannot be trusted to carry the text over.
        if (!fillings.contains(number))
            return text;
        result += form.mid(position, match.capturedStart() - position) + fillings.value(number);
        position = match.capturedEnd();
    }
    return result + form.mid(position);
}
} // namespace

Translator::Translator(const QString &gameRoot)
    : languages {langRussian, langEnglish}
    , gameRoot(gameRoot)
    , languageFile(GameLayout::kLanguageFile)
    , buttonPictures {{langRussian, QStringLiteral(":/Assets/buttons/lang_button_ru.png")},
                      {langEnglish, QStringLiteral(":/Assets/buttons/lang_button_eng.png")}}
    , catalogues {{langRussian, QStringLiteral(":/translations/ZELLauncher_ru_RU")},
                  {langEnglish, QStringLiteral(":/translations/ZELLauncher_en_US")}}
    , languageNames {{langRussian, QStringLiteral("russian")}, {langEnglish, QStringLiteral("english")}}
{
    initCatalogueResources();
    ++qtTexts().instances;
    if (!languageFileAvailable()) {
        // The interface starts in Russian; switching still works in memory. Its catalogue is
        // installed all the same: it holds the Russian forms of the texts whose source is
        // English, and Qt's own texts follow it.
        showFileError();
    } else {
        const QString stored = CustomSettings::getParamsValue(languageFilePath(), kLanguageKey, false,
                                                              CustomSettings::CompactValue);
        for (availableLanguages language : qAsConst(languages)) {
            if (languageNames.value(language) == stored) {
                currentLang = language;
                break;
            }
        }
    }
    translator.load(catalogues.value(currentLang));
    QCoreApplication::installTranslator(&translator);
    applyQtTexts(currentLang);
}

Translator::~Translator()
{
    QCoreApplication::removeTranslator(&translator);
    QtTexts &texts = qtTexts();
    if (--texts.instances == 0)
        QCoreApplication::removeTranslator(&texts.russian);
}

void Translator::incrementCurrentLang()
{
    const int position = languages.indexOf(static_cast<availableLanguages>(currentLang));
    if (position < 0)
        return;
    setCurrentLang(languages.at((position + 1) % languages.size()));
}

bool Translator::setCurrentLang(availableLanguages language)
{
    // Loading clears the inner translator first, so a failed load must bring the previous
    // catalogue back: the installed translation keeps serving the language still current.
    if (!translator.load(catalogues.value(language))) {
        translator.load(catalogues.value(currentLang));
        return false;
    }
    currentLang = language;
    // Reinstalled at every switch so that it comes first again: a second instance (the
    // settings dialog's) may hold the other language, and the switched one must win.
    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::installTranslator(&translator);
    applyQtTexts(currentLang);
    // Announced before the file is written: listeners re-label at once and never wait for
    // the disk.
    emit langChanged();
    if (!languageFileAvailable())
        showFileError();
    CustomSettings::updateParam(languageFilePath(), kLanguageKey, languageNames.value(currentLang));
    return true;
}

QString Translator::getCurrentPathLangPix() const
{
    return buttonPictures.value(currentLang);
}

QString Translator::retranslated(const QString &text, availableLanguages from, availableLanguages to)
{
    if (from == to || (from != langRussian && from != langEnglish) || (to != langRussian && to != langEnglish))
        return text;
    initCatalogueResources();
    return reworded(text, from, to, 0);
}

Translator::availableLanguages Translator::languageOfCode(const QString &code)
{
    return code == QLatin1String("en") ? langEnglish : langRussian;
}

Translator::availableLanguages Translator::languageOfFlag(bool english)
{
    return english ? langEnglish : langRussian;
}

void Translator::applyQtTexts(int language)
{
    QTranslator &russian = qtTexts().russian;
    QCoreApplication::removeTranslator(&russian);
    if (language == langRussian && (!russian.isEmpty() || russian.load(QStringLiteral(":/translations/qtbase_ru"))))
        QCoreApplication::installTranslator(&russian);
}

bool Translator::languageFileAvailable() const
{
    return CustomSettings::isAvailable(languageFilePath());
}

QString Translator::languageFilePath() const
{
    return GameLayout::existingPath(gameRoot, languageFile);
}

void Translator::showFileError()
{
    const QString title = tr("Ошибка файла");
    const QString text = tr("Невозможно открыть файл настроек");
    MarineUi::message(nullptr, title, text, QMessageBox::Ok);
}
