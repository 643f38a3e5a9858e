#pragma once

// What a player reads in a window, for the checks that every interface text is in the
// interface language: the title and the texts of every visible label, button, tab, progress
// bar, empty field's placeholder and column header below it. Each text comes with where it
// was found ("modsStatus: ..."), so a failure names the control.

#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStringList>
#include <QTabBar>
#include <QTableWidget>
#include <QWidget>

inline QStringList shownTexts(const QWidget *root)
{
    QStringList texts;
    const auto add = [&texts](const QObject *where, const QString &text) {
        if (!text.trimmed().isEmpty())
            texts.append(QStringLiteral("%1: %2").arg(where->objectName(), text));
    };
    add(root, root->windowTitle());
    const auto shown = [root](const QWidget *widget) { return widget == root || widget->isVisibleTo(root); };
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        if (shown(label))
            add(label, label->text());
    }
    for (const QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (shown(button))
            add(button, button->text());
    }
    for (const QTabBar *tabs : root->findChildren<QTabBar *>()) {
        if (!shown(tabs))
            continue;
        for (int tab = 0; tab < tabs->count(); ++tab)
            add(tabs, tabs->tabText(tab));
    }
    for (const QProgressBar *bar : root->findChildren<QProgressBar *>()) {
        if (shown(bar) && bar->isTextVisible())
            add(bar, bar->text());
    }
    for (const QLineEdit *field : root->findChildren<QLineEdit *>()) {
        if (shown(field) && field->text().isEmpty())
            add(field, field->placeholderText());
    }
    for (const QTableWidget *table : root->findChildren<QTableWidget *>()) {
        if (!shown(table) || !table->horizontalHeader()->isVisible())
            continue;
        for (int column = 0; column < table->columnCount(); ++column) {
            if (const QTableWidgetItem *header = table->horizontalHeaderItem(column))
                add(table, header->text());
        }
    }
    return texts;
}

inline bool hasCyrillic(const QString &text)
{
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    return text.contains(cyrillic);
}

// Words in Latin letters and none in Cyrillic: an English text where Russian is expected.
inline bool latinOnly(const QString &text)
{
    static const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{2,}"));
    return text.contains(latinWord) && !hasCyrillic(text);
}
