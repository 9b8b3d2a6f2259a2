// The settings page of the main window (password change, stay on top) and the about box.
#include "Unit1.h"

void TForm1::Action1Execute() {}
void TForm1::Button1Click() {}
void TForm1::CheckBox1Click() {}
void TForm1::versionExecute() {}
