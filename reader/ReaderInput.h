// Input routing of the reading pages: keys, presses and pointer moves on the single and
// two-page pages go to the reader's handlers of the main window.
#pragma once

#include <QObject>

class QKeyEvent;
class TForm1;

class TReaderInput : public QObject {
public:
    // Wires the pictures' handlers and watches the spread page, the slider and the page control.
    explicit TReaderInput(TForm1& form);
    // A key the main window got itself; true when the reader used it.
    bool KeyPress(QKeyEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool SpreadPageEvent(QEvent* event);
    TForm1& FForm;
};
