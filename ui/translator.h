#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QTranslator>

// The launcher's interface language: loads and installs the embedded catalogue of the
// language stored in the game's own language file, switches between the languages, and
// stores every switch back in that file, so the game and the launcher start in the language
// chosen last in either.
//
// The translation that is installed in the application is the inner member `translator`,
// never this object. It stays installed for the object's lifetime. Qt's own texts (standard
// buttons, the file dialog) follow the language applied last by any instance: Russian from
// Qt's catalogue, embedded beside ours, English from Qt itself.
class Translator : public QTranslator
{
    Q_OBJECT

public:
    enum availableLanguages { langRussian = 0, langEnglish = 1 };

    // The language file is the one of the game folder at gameRoot.
    explicit Translator(const QString &gameRoot);
    ~Translator() override;

    int getCurrentLang() const { return currentLang; }
    // Switches to the next language in the switching order and applies it.
    void incrementCurrentLang();
    // Loads and installs the language's catalogue, announces it and stores it in the
    // language file. When the catalogue cannot be loaded, nothing changes (the previous
    // language stays current and installed) and the result is false.
    bool setCurrentLang(availableLanguages language);
    QString getCurrentPathLangPix() const;

    // A text already on screen, made in `from`, worded again in `to`: the catalogue message it
    // was made from is found by its `from` form, whatever filled its %1..%9 (each filling is
    // worded again in turn, as a message may carry another), and made in `to` with the same
    // fillings. A text of several lines that no message makes whole is taken line by line.
    // What no message of the catalogues makes (names, paths, a service's own words) stays as
    // it is.
    static QString retranslated(const QString &text, availableLanguages from, availableLanguages to);

    // The language of a mod window's code: "en" is English, any other code (a German "de", an
    // empty one, "EN") Russian.
    static availableLanguages languageOfCode(const QString &code);
    // English when `english` is true, else Russian: the windows that are told the language as
    // a flag.
    static availableLanguages languageOfFlag(bool english);

signals:
    // After a switched catalogue is installed and before the language file is rewritten.
    void langChanged();

private:
    static void showFileError();
    // Qt's own texts in the language, for every instance.
    static void applyQtTexts(int language);
    bool languageFileAvailable() const;
    // The language file as the game folder spells it.
    QString languageFilePath() const;

    friend class TranslatorTestPeer;

    QTranslator translator;
    QList<availableLanguages> languages;
    QString gameRoot;
    QString languageFile;
    QMap<int, QString> buttonPictures;
    QMap<int, QString> catalogues;
    QMap<int, QString> languageNames;
    int currentLang = langRussian;
};
