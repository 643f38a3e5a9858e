#pragma once

#include "updater/updater.h"

#include <QDialog>
#include <QList>
#include <QString>

class QComboBox;

// The choice of the patch a reinstall starts from: every patch the updater offers, the newest
// selected, over the warning that every installed mod goes.
class PatchReinstallDialog : public QDialog
{
    Q_OBJECT

public:
    // patches in ascending order, as the updater lists them.
    PatchReinstallDialog(const QList<Updater::FixPatch> &patches, bool english, QWidget *parent = nullptr);

    // The key of the chosen patch; empty when the list was empty.
    QString selectedKey() const;

    // "v1.0.0.6 · 05.10.2026".
    static QString itemText(const Updater::FixPatch &patch);

private:
    QComboBox *combo;
};
