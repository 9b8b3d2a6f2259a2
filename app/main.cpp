// Kivaro's entry: one instance per library, start-up, then the one message loop until the main
// window closes.
#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "app/Startup.h"
#include "store/PageStore.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kivaro"));
    // Desktops match the windows to the installed desktop entry and its icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.kivaro.Kivaro"));
    Q_INIT_RESOURCE(app);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/app/kivaro.svg")));

    // Decided before the store is opened or the password asked for: a later start only hands
    // its files over. The first listens from here on; files handed to it before its window is
    // up wait for it, and are dropped if the password is not given.
    const QString serverName = instanceServerName(TDataModule4::DatabasePath());
    QStringList pending = handedFileArguments(QApplication::arguments());
    if (handToRunningInstance(serverName, pending))
        return 0;
    TInstanceServer server(serverName);
    if (!server.Listen()) {
        // Another start won the race to listen, or no socket can be made at all.
        if (handToRunningInstance(serverName, pending))
            return 0;
        if (instanceListens(serverName)) {
            std::fputs("Kivaro: another Kivaro of this library runs but does not answer.\n",
                       stderr);
            return 1;
        }
    }
    QObject::connect(&server, &TInstanceServer::FilesHandedOver,
                     [&pending](const QStringList& files) {
                         if (Form1)
                             Form1->TakeHandedFiles(files);
                         else
                             pending << files;
                     });

    int result = 0;
    if (auto windows = StartUp()) {
        Form1->show();
        QTimer::singleShot(0, Form1, [&pending] {
            if (!pending.isEmpty())
                Form1->TakeHandedFiles(std::exchange(pending, {}));
        });
        result = QApplication::exec();
    }
    DataModule4.reset();
    return result;
}
