// The PDF path of the Open action; rendering through the Ghostscript binding is not built yet,
// so a chosen PDF imports nothing for now.
#include "app/Unit1.h"

void TForm1::importPdf() {}
