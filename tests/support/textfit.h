/*
 * Compares the current size of each widget with the size its text asks for and returns one line
 * per misfit, labels before buttons; an empty list means that everything fits. Sizes are read as
 * they stand, so the layout must have run before the call.
 */
#pragma once

// Texts a window shows cut off: every visible label and push button below a widget whose
// laid-out size is smaller than its text needs.

#include <QAbstractButton>
#include <QLabel>
#include <QStringList>
#include <QWidget>

inline QStringList clippedTexts(const QWidget *root)
{
    QStringList clipped;
    const auto report = [&clipped](const QWidget *widget, const QString &text, QSize needed) {
        clipped.append(QStringLiteral("%1 \"%2\": %3x%4 of %5x%6")
                           .arg(widget->objectName(), text)
                           .arg(widget->width())
                           .arg(widget->height())
                           .arg(needed.width())
                           .arg(needed.height()));
    };
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        // isVisibleTo() leaves out widgets hidden below the root, yet works while the root itself
        // is not shown.
        if (!label->isVisibleTo(root) || label->text().isEmpty())
            continue;
        if (label->wordWrap()) {
            // A wrapped label can only run short of height: one of 200x20 whose text needs 36 at
            // that width is reported as "200x20 of 200x36".
            const int height = label->heightForWidth(label->width());
            if (height > label->height())
                report(label, label->text(), QSize(label->width(), height));
        } else if (label->sizeHint().width() > label->width()
                   || label->sizeHint().height() > label->height()) {
            report(label, label->text(), label->sizeHint());
        }
    }
    for (const QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(root) || button->text().isEmpty())
            continue;
        const QSize needed = button->sizeHint();
        if (needed.width() > button->width() || needed.height() > button->height())
            report(button, button->text(), needed);
    }
    return clipped;
}
