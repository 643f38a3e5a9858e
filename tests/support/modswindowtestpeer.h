/*
 * Static functions that pass a test straight to fields and methods of the window it hands in; the
 * class keeps no state of its own. Functions returning a plain reference give the live field, so a
 * test can overwrite it and the window finds the new value when it next reads it. The others
 * return a value or a pointer, or run the window's own method with the arguments unchanged.
 */
#pragma once

#include "modsui/modswindow.h"
#include "modsui/selectedpanel.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QStackedWidget>
#include <QStringList>

// The members of the mod library window that the tests read and set, by their own names.
class ModsWindowTestPeer
{
public:
    static QString language(const ModsWindow &window) { return window.language; }
    // The side panel's: the panel asks for the selected mod's detail document.
    static QString &lastDetailKey(ModsWindow &window) { return window.modsDetails->lastDetailKey; }
    // Writable together with pendingIsUpdate, so a test can put the window into a pending state
    // without going through the steps that lead there.
    static QString &pendingSlug(ModsWindow &window) { return window.pendingSlug; }
    static bool &pendingIsUpdate(ModsWindow &window) { return window.pendingIsUpdate; }
    static QHash<QString, QPixmap> &iconCache(ModsWindow &window) { return window.iconCache; }
    // A copy of the count at the time of the call: a test waiting for it to change has to call
    // this again on each check.
    static int iconRequestsRunning(const ModsWindow &window) { return window.iconRequestsRunning; }
    // Assigning through the reference changes this field alone and runs no window code, so the
    // table isn't refilled by the assignment itself.
    static int &sortColumn(ModsWindow &window) { return window.sortColumn; }
    static Qt::SortOrder &sortOrder(ModsWindow &window) { return window.sortOrder; }
    static bool hasDetailDialog(const ModsWindow &window) { return window.detailDialog != nullptr; }
    static QNetworkAccessManager *network(const ModsWindow &window) { return window.network; }
    static QStackedWidget *pages(const ModsWindow &window) { return window.pages; }
    // The two widgets without an object name.
    static QLineEdit *searchField(const ModsWindow &window) { return window.searchField; }
    static QLabel *countLabel(const ModsWindow &window) { return window.countLabel; }
    static QString selectedSlug(const ModsWindow &window) { return window.selectedSlug(); }
    static void populateTable(ModsWindow &window) { window.populateTable(); }
    static QString localizedField(const ModsWindow &window, const QJsonObject &object, const QString &key)
    {
        return window.localizedField(object, key);
    }
    static QStringList warningsForMod(const ModsWindow &window, const QString &slug, const QJsonObject &entry)
    {
        return window.warningsForMod(slug, entry);
    }
    static void updateSelection(ModsWindow &window) { window.updateSelection(); }
    static ModDetailDialog *detailDialog(const ModsWindow &window) { return window.detailDialog; }
    static void openModDetail(ModsWindow &window, const QString &slug, bool showComments)
    {
        window.openModDetail(slug, showComments);
    }
    static void performModAction(ModsWindow &window, const QString &slug) { window.performModAction(slug); }
    static void installFromFile(ModsWindow &window) { window.installFromFile(); }
};
