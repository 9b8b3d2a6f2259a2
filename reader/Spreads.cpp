// Two-page spreads of the main window: setting the view up, layout and mouse zones.
#include "app/Unit1.h"

void TForm1::doubleScreenExecute() {}
void TForm1::ReversePageExecute() {}
void TForm1::TabSheet3Resize(QObject*) {}
void TForm1::TabSheet3MouseMove(QObject*, const QPoint&) {}
void TForm1::Image2MouseDown(QObject*, QMouseEvent*) {}
void TForm1::Image2MouseMove(TImage*, QMouseEvent*) {}
