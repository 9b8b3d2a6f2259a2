// The title list and the desk of thumbnails.
#include "app/Unit1.h"

TThumbRect TForm1::thumbnailRect(int, int) const { return {}; }
QImage TForm1::loadFirstPage(const QString&) { return {}; }
void TForm1::fillTitleList() {}
void TForm1::rebuildTitleList() {}
void TForm1::PaintBox1Paint() {}
void TForm1::ListBox1Click() {}
bool TForm1::ListBox1DragOver(const QPoint&) { return true; }
void TForm1::ListBox1DragDrop(const QPoint&) {}
bool TForm1::ListBox1KeyDown(QKeyEvent*) { return false; }
void TForm1::DeleteExecute() {}
void TForm1::AddTitle(const QString&, const TThumbRect&) {}
int TForm1::FindTitle(const QString&) const { return -1; }
