// Input routing of the reading pages to the reader's handlers of the main window.
#include "reader/ReaderInput.h"

#include "app/ErrorReport.h"
#include "app/MainWindow.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSlider>
#include <QTabWidget>

// The lambdas hold form by reference, so form must outlive every mouse event on these images.
TReaderInput::TReaderInput(TForm1& form)
    : FForm(form) {
    TImage* single = form.Image1;
    single->OnMouseDown = [&form](QMouseEvent* e) { Guarded([&] { form.Image1MoueDown(e); }); };
    single->OnMouseMove = [&form](QMouseEvent* e) { Guarded([&] { form.Image1MouseMove(e); }); };
    single->OnMouseUp = [&form](QMouseEvent* e) { Guarded([&] { form.Image1MouseUp(e); }); };
    single->OnDblClick = [&form](QMouseEvent* e) { Guarded([&] { form.Image1DblClick(e); }); };
    // Image2 and Image3 share the Image2 handlers, which are passed the image so they know which
    // one was pressed. Release and double click go to the Image1 handlers, so dm is reset and the
    // window toggled the same way for all three images.
    for (TImage* image : {form.Image2, form.Image3}) {
        image->OnMouseDown = [&form, image](QMouseEvent* e) {
            Guarded([&] { form.Image2MouseDown(image, e); });
        };
        image->OnMouseMove = [&form, image](QMouseEvent* e) {
            Guarded([&] { form.Image2MouseMove(image, e); });
        };
        image->OnMouseUp = [&form](QMouseEvent* e) { Guarded([&] { form.Image1MouseUp(e); }); };
        image->OnDblClick = [&form](QMouseEvent* e) { Guarded([&] { form.Image1DblClick(e); }); };
    }
    form.TabSheet3->setMouseTracking(true);
    form.TabSheet3->installEventFilter(this);
    // Slider key presses reach FormKeyDown before the slider itself; a true result swallows the
    // key.
    form.TrackBar1->installEventFilter(this);
    form.PageControl1->installEventFilter(this);
}

bool TReaderInput::KeyPress(QKeyEvent* event) {
    return Guarded([&] { return FForm.FormKeyDown(event); });
}

bool TReaderInput::eventFilter(QObject* watched, QEvent* event) {
    // Every event of the spread page goes through SpreadPageEvent, which never stops one.
    if (watched == FForm.TabSheet3)
        return SpreadPageEvent(event);
    if (watched == FForm.TrackBar1 && event->type() == QEvent::KeyPress)
        return KeyPress(static_cast<QKeyEvent*>(event));
    // Moves over the bare parts of the page control set the spread page's zone cursor too.
    if (watched == FForm.PageControl1 && event->type() == QEvent::MouseMove)
        Guarded([&] {
            FForm.TabSheet3MouseMove(FForm.PageControl1, static_cast<QMouseEvent*>(event)->pos());
        });
    // Page control moves are only observed; returning false lets the control handle them as well.
    return false;
}

bool TReaderInput::SpreadPageEvent(QEvent* event) {
    TForm1& form = FForm;
    switch (event->type()) {
    case QEvent::Resize:
        Guarded([&] { form.TabSheet3Resize(form.TabSheet3); });
        break;
    case QEvent::MouseMove:
        Guarded([&] {
            form.TabSheet3MouseMove(form.TabSheet3, static_cast<QMouseEvent*>(event)->pos());
        });
        break;
    // The second press of a double click arrives as a double click.
    case QEvent::MouseButtonPress:
    // Pressing the spread page itself passes the sheet, not an image, as the pressed control.
    case QEvent::MouseButtonDblClick:
        Guarded([&] { form.Image2MouseDown(form.TabSheet3, static_cast<QMouseEvent*>(event)); });
        break;
    case QEvent::MouseButtonRelease:
        Guarded([&] { form.Image1MouseUp(static_cast<QMouseEvent*>(event)); });
        break;
    default:
        break;
    }
    // The sheet still handles each event itself after its handler has run.
    return false;
}
