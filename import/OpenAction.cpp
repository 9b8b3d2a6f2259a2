// The Open action and the ZIP import of the main window.
#include "app/Unit1.h"

bool TForm1::checkExt(const QString&) const { return false; }
void TForm1::OpenExecute() {}
bool TForm1::importZip() { return false; }
void TForm1::fillZipParams() {}
void TForm1::zipProgress(const QString&, qint64, qint64) {}
