#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;
class ScreenshotWorld;

// One picture of zel-screenshots, taken once per interface language: a window built against
// the demo services and a fresh sample game, pictured once its data has arrived; or a box
// (question or notice) that window shows, pictured while it is open.
//
// Each window adds its own file under tools/screenshots/ with a few lines:
//
//     const ScreenshotRegistration shot({
//         "modswindow",                                  // the picture's name
//         [](ScreenshotWorld &world, const QString &language) -> QWidget * {
//             auto *window = world.keep(new ModsWindow(world.mods()));
//             ...                                        // as the launcher opens it
//             return window;
//         },
//         [](QWidget *window, ScreenshotWorld &world) { return ...; },
//         "the catalog with its statistics and the updates feed",
//         nullptr,                                       // or how to bring up a box
//         nullptr,                                       // or what to do before looking
//     });
struct Screenshot
{
    // The file name before "-ru.png" and "-en.png": lower case, no blanks.
    QString name;
    // Builds the window in the language ("ru" or "en") over the world and shows it, as the
    // launcher would. What it makes goes to world.keep(), which owns it. Null, after
    // world.fail(), when the window cannot be built.
    std::function<QWidget *(ScreenshotWorld &world, const QString &language)> build;
    // True once everything the picture shows has arrived; null: ready at once.
    std::function<bool(QWidget *window, ScreenshotWorld &world)> ready;
    // What ready() waits for, for the error when it never holds.
    QString waitsFor;
    // For the picture of a box: shows the box from the ready window, at once or through a
    // request whose answer brings it. Queue the box's answer in world.messages() first, as a
    // player would give it; a box left without one is closed.
    std::function<void(QWidget *window, ScreenshotWorld &world)> showBox;
    // Once ready: what a player does before looking (scrolls to the end, say); null: nothing.
    std::function<void(QWidget *window)> arrange;
};

// Adds a picture to the tool at start-up; one static object per picture.
class ScreenshotRegistration
{
public:
    explicit ScreenshotRegistration(Screenshot shot);
};

// Every registered picture, in the order of their names.
QList<Screenshot> registeredScreenshots();
