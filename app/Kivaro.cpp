// Kivaro's entry: start-up, then the one message loop until the main window closes.
#include "Startup.h"
#include "Unit1.h"
#include "Unit4.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kivaro"));
    int result = 0;
    if (auto windows = StartUp()) {
        Form1->show();
        result = QApplication::exec();
    }
    DataModule4.reset();
    return result;
}
