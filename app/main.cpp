// Kivaro's entry: start-up, then the one message loop until the main window closes.
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "store/PageStore.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kivaro"));
    // Desktops match the windows to the installed desktop entry and its icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.kivaro.Kivaro"));
    Q_INIT_RESOURCE(app);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/app/kivaro.svg")));
    int result = 0;
    if (auto windows = StartUp()) {
        Form1->show();
        result = QApplication::exec();
    }
    DataModule4.reset();
    return result;
}
