// Set-up shared by the tests that work through the windows: a real page store in a temporary
// HOME, the program's windows, and a recorder of error reports instead of message boxes.
#pragma once

#include "tests/support/TempHome.h"

#include <QObject>
#include <QStringList>

#include <memory>

class QListView;
class TLibraryView;
class TImportController;
class TWindows;

class TWindowFixture : public QObject {
    Q_OBJECT
public:
    TWindowFixture();
    ~TWindowFixture() override;

protected slots:
    // QtTest runs these by name before and after every test function; a test that needs more
    // declares its own and calls these.
    void init();
    void cleanup();

protected:
    // Opens the page store and creates the windows, as start-up does once the password (empty:
    // none stored) was given.
    void openWindows(const QString& password = QString());
    // A file in the temporary HOME.
    QString path(const QString& name) const;
    // The titles on the main window's list, top to bottom.
    static QStringList listed();
    // The library page, its title list and its desk.
    static TLibraryView& library();
    static QListView* titleList();
    static QWidget* deskWidget();
    // The main window's import controller.
    static TImportController& importController();
    // Waits until an import that runs has ended, with everything the window does at its end.
    static void waitForImportEnd();

    std::unique_ptr<TempHome> home;
    std::unique_ptr<TWindows> windows;
    QStringList reports;
};
