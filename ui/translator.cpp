#include "ui/translator.h"

#include "core/customsettings.h"
#include "ui/marineui.h"

#include <QCoreApplication>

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
} // namespace

Translator::Translator()
    : languages {langRussian, langEnglish}
    , languageFile(QStringLiteral("RESOURCE/INI/texts/language.ini"))
    , buttonPictures {{langRussian, QStringLiteral(":/Assets/buttons/lang_button_ru.png")},
                      {langEnglish, QStringLiteral(":/Assets/buttons/lang_button_eng.png")}}
    , catalogues {{langRussian, QStringLiteral(":/translations/ZELLauncher_ru_RU")},
                  {langEnglish, QStringLiteral(":/translations/ZELLauncher_en_US")}}
    , languageNames {{langRussian, QStringLiteral("russian")}, {langEnglish, QStringLiteral("english")}}
{
    initCatalogueResources();
    if (!languageFileAvailable()) {
        // The interface stays in its Russian source texts; switching still works in memory.
        showFileError();
        return;
    }
    const QString stored =
        CustomSettings::getParamsValue(languageFile, kLanguageKey, false, CustomSettings::CompactValue);
    for (availableLanguages language : qAsConst(languages)) {
        if (languageNames.value(language) == stored) {
            currentLang = language;
            break;
        }
    }
    translator.load(catalogues.value(currentLang));
    QCoreApplication::installTranslator(&translator);
}

Translator::~Translator()
{
    QCoreApplication::removeTranslator(&translator);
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
    // Announced before the file is written: listeners re-label at once and never wait for
    // the disk.
    emit langChanged();
    if (!languageFileAvailable())
        showFileError();
    CustomSettings::updateParam(languageFile, kLanguageKey, languageNames.value(currentLang));
    return true;
}

QString Translator::getCurrentPathLangPix() const
{
    return buttonPictures.value(currentLang);
}

bool Translator::languageFileAvailable() const
{
    return CustomSettings::isAvailable(languageFile);
}

void Translator::showFileError()
{
    const QString title = tr("Ошибка файла");
    const QString text = tr("Невозможно открыть файл настроек");
    MarineUi::message(nullptr, title, text, QMessageBox::Ok);
}
