// Automatic page turning of the main window.
#include "app/Unit1.h"

void TForm1::UpDown1Click() {}
void TForm1::togglePageTurn() {}
void TForm1::Timer1Timer() {}
