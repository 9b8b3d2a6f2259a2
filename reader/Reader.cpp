// The page reader of the main window: opening a title, the display routine, keys and mouse.
#include "app/Unit1.h"

void TForm1::ListBox1DblClick() {}
void TForm1::TrackBar1Change() {}
void TForm1::Action2Execute() {}
void TForm1::BackExecute() {}
bool TForm1::FormKeyDown(QKeyEvent*) { return false; }
void TForm1::Image1MoueDown(QMouseEvent*) {}
void TForm1::Image1MouseMove(QMouseEvent*) {}
void TForm1::Image1MouseUp(QMouseEvent*) {}
void TForm1::Image1DblClick(QMouseEvent*) {}
int TForm1::SliderIndex() const { return 0; }
