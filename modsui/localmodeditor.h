#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The small form in which the player names a mod installed from a local ZIP archive: name,
// author and a description of at most 1000 characters, with a counter. Install is offered only
// while all three hold more than blanks and the description fits. The texts go to the engine
// exactly as typed; the engine trims and checks them itself.
class LocalModEditor : public QDialog
{
public:
    static constexpr int kLongestName = 120;
    static constexpr int kLongestDescription = 1000;

    // "en" English, any other code Russian.
    LocalModEditor(const QString &language, QWidget *parent = nullptr);

    QString name() const;
    QString author() const;
    QString description() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void validate();

    QLineEdit *nameEdit;
    QLineEdit *authorEdit;
    QPlainTextEdit *descriptionEdit;
    QLabel *counter;
    QPushButton *installButton;
};
