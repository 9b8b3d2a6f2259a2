// The application-wide busy cursor for the length of one scope (an import, a title fetch).
#pragma once

#include <QApplication>

class TBusyCursor {
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { Restore(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

    // Shows the normal cursor again before the end of the scope.
    void Restore() {
        if (FShown)
            QApplication::restoreOverrideCursor();
        FShown = false;
    }

private:
    bool FShown = true;
};
