#pragma once

// What the settings dialog's tests share: a game folder for the dialog to edit, the
// display devices the dialog enumerates, and a scripted answer for every box.

#include "settings/displaydevices.h"
#include "tests/support/gamefolder.h"
#include "ui/marineui.h"

#include <QComboBox>
#include <QDir>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(QVector<DisplayAdapterRecord>)

namespace SettingsFixture {

// The devices the dialog sees while the object lives.
class SuppliedDisplays : public DisplayDevices
{
public:
    explicit SuppliedDisplays(const QVector<DisplayAdapterRecord> &adapters)
        : records(adapters)
    {
        DisplayDevices::setReplacement(this);
    }
    ~SuppliedDisplays() override { DisplayDevices::setReplacement(nullptr); }
    QVector<DisplayAdapterRecord> adapters() const override { return records; }

private:
    QVector<DisplayAdapterRecord> records;
};

inline DisplayMonitorRecord monitor(const QString &hardwareId,
                                    quint32 flags = DisplayState::Active | DisplayState::Attached)
{
    return {QStringLiteral("MONITOR\\%1\\{4d36e96e-e325-11ce-bfc1-08002be10318}\\0001").arg(hardwareId),
            flags};
}

// An adapter with its monitors and its modes written "1920x1080 1280x720 ...", as reported.
inline DisplayAdapterRecord adapter(const QVector<DisplayMonitorRecord> &monitors, const QString &modes)
{
    DisplayAdapterRecord record;
    record.deviceName = QStringLiteral("\\\\.\\DISPLAY");
    record.monitors = monitors;
    for (const QString &mode : modes.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList size = mode.split(QLatin1Char('x'));
        record.modes.append({size.at(0).toUInt(), size.at(1).toUInt()});
    }
    return record;
}

inline QStringList itemTexts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.append(combo->itemText(i));
    return texts;
}

// A game folder holding the three files the dialog reads, with a language file so that the
// dialog's own language manager starts without an error box.
class SettingsGame
{
public:
    explicit SettingsGame(const QByteArray &engineIni, const QByteArray &language = "russian",
                          const QByteArray &header = "#define MOD_BETTATESTMODE\t\"Off\" // test mode\r\n")
    {
        game.writeFile(QStringLiteral("engine.ini"), engineIni);
        game.writeFile(QStringLiteral("RESOURCE/INI/texts/language.ini"),
                       "defaultLanguage = " + language + "\r\n");
        game.writeFile(QStringLiteral("Program/_mod_on_off.h"), header);
        script.click(QMessageBox::Ok, 20);
    }

    TestGameFolder game;
    MarineUi::ScriptedMessages script;
};

} // namespace SettingsFixture
