#pragma once

#include "ui/translator.h"

#include <QString>

#include <utility>

// One form of a bilingual text, its language named by its type where it is written.
template <typename Language>
struct TextForm
{
    explicit TextForm(const char *utf8)
        : text(QString::fromUtf8(utf8))
    {
    }
    explicit TextForm(QString form)
        : text(std::move(form))
    {
    }
    QString text;
};
using English = TextForm<struct EnglishLanguage>;
using Russian = TextForm<struct RussianLanguage>;

// One text of the windows that hold their words themselves, in both interface languages.
// The two forms are told apart by their type rather than their place, so either order reads
// right and neither can be swapped unnoticed:
//
//     BilingualText {English("Refresh"), Russian("Обновить")}
//     BilingualText {Russian("Обновить"), English("Refresh")}
//
// Texts of the translation catalogues go through tr() instead.
class BilingualText
{
public:
    BilingualText(English english, Russian russian)
        : m_english(std::move(english.text))
        , m_russian(std::move(russian.text))
    {
    }
    BilingualText(Russian russian, English english)
        : m_english(std::move(english.text))
        , m_russian(std::move(russian.text))
    {
    }

    // The form in `language`: English for Translator::langEnglish, Russian for any other.
    const QString &in(Translator::availableLanguages language) const
    {
        return language == Translator::langEnglish ? m_english : m_russian;
    }

    const QString &english() const { return m_english; }
    const QString &russian() const { return m_russian; }

private:
    QString m_english;
    QString m_russian;
};
