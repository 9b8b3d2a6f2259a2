// Automatic page turning of the main window.
#include "app/ErrorReport.h"
#include "app/MainWindow.h"

#include "store/PageStore.h"

#include <QCheckBox>
#include <QSlider>
#include <QTimer>

namespace {
const QString kTurning = QStringLiteral("ページめくり");
const QString kPaused = QStringLiteral("一時停止");
} // namespace

void TForm1::SetTimer1Enabled(bool enabled) {
    FTimer1Enabled = enabled;
    if (enabled && Timer1->interval() > 0)
        Timer1->start();
    else
        Timer1->stop();
}

void TForm1::UpDown1Click() {
    const int position = UpDown1->Position();
    Timer1->setInterval(position * 1000);
    SetTimer1Enabled(CheckBox1->isChecked() && position != 0);
}

void TForm1::togglePageTurn() {
    if (CheckBox1->isChecked())
        SetTimer1Enabled(!Timer1Enabled());
    Image1->setToolTip(Timer1Enabled() ? kTurning : kPaused);
    TabSheet3->setToolTip(Image1->toolTip());
}

void TForm1::Timer1Timer() {
    // The reader may have been left while the timer runs on: nothing to turn then.
    if (!DataModule4->FDMemTable1.Active())
        return;
    // A page that failed to decode is being reported: further ticks would stack more reports.
    if (ErrorReportShowing())
        return;
    const int maximum = TrackBar1->maximum();
    if (reverse && TrackBar1->value() == 0)
        TrackBar1->setValue(maximum);
    else if (!reverse && TrackBar1->value() == maximum)
        TrackBar1->setValue(0);
    if (ActivePage() != pgSinglePage && ActivePage() != pgSpread)
        return;
    TrackBar1->setValue(TrackBar1->value() + (reverse ? -1 : 1));
}
