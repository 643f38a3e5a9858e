#pragma once

// The player's hand on the local-mod editor of the library window: fills it once it shows,
// then presses Install or Cancel, and records that it saw it.

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <QString>
#include <QTimer>

class EditorHand : public QObject
{
public:
    EditorHand(const QString &name, const QString &author, const QString &description, bool accept)
    {
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [=] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *editor = qobject_cast<QDialog *>(widget);
                if (!editor || editor->objectName() != "localModEditor" || !editor->isVisible())
                    continue;
                timer->stop();
                seen = true;
                editor->findChild<QLineEdit *>("localModName")->setText(name);
                editor->findChild<QLineEdit *>("localModAuthor")->setText(author);
                editor->findChild<QPlainTextEdit *>("localModDescription")->setPlainText(description);
                if (accept)
                    editor->accept();
                else
                    editor->reject();
                return;
            }
        });
        timer->start(10);
    }

    bool seen = false;
};
