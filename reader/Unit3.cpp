// The title loading window.
#include "Unit3.h"

TForm3* Form3 = nullptr;

TForm3::TForm3(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("Form3"));
    // A frameless dialog whose size of 440 by 300 cannot change.
    setFixedSize(440, 300);
}
