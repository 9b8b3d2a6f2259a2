// Kivaro's entry: start-up, then the one message loop until the main window closes.
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "store/PageStore.h"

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
