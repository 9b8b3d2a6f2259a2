// One Kivaro per library: server names per user and library, the hand-over of a later start's
// files over a real local socket, a socket left by a killed instance, and the real program
// started twice.
#include "app/SingleInstance.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <future>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A name of this test alone, so that suites side by side never meet.
QString testServerName(const QString& tag) {
    return instanceServerName(
        QDir::tempPath() +
        QStringLiteral("/%1/%2/PDFDATA.SDB").arg(QCoreApplication::applicationPid()).arg(tag));
}

// What a Kivaro killed while listening leaves: a socket file nobody accepts on.
bool leaveDeadSocket(const QString& name) {
    const QByteArray path = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    std::copy(path.begin(), path.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound =
        fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound && QFile::exists(QString::fromLocal8Bit(path));
}

// Hands the files over from another thread: the server answers from this thread's event loop.
std::future<bool> handOverLater(const QString& name, const QStringList& files) {
    return std::async(std::launch::async, [=] { return handToRunningInstance(name, files); });
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void serverNames_data();
    void serverNames();
    void handOverReachesTheRunningInstance_data();
    void handOverReachesTheRunningInstance();
    void nothingIsHandedWithoutARunningInstance();
    void secondListenerIsRefused();
    void socketOfAKilledInstanceIsTakenOver();
    void secondStartOfTheProgramHandsOverAndEnds();
};

void TestSingleInstance::serverNames_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("same");
    QTest::newRow("same library") << "/home/a/Documents/Kivaro/PDFDATA.SDB"
                                  << "/home/a/Documents/Kivaro/PDFDATA.SDB" << true;
    QTest::newRow("same library, path not clean")
        << "/home/a/Documents/Kivaro/PDFDATA.SDB"
        << "/home/a/Documents/./Kivaro/PDFDATA.SDB" << true;
    QTest::newRow("another HOME") << "/tmp/run1/Documents/Kivaro/PDFDATA.SDB"
                                  << "/tmp/run2/Documents/Kivaro/PDFDATA.SDB" << false;
    QTest::newRow("letter case of the path") << "/home/a/Documents/Kivaro/PDFDATA.SDB"
                                             << "/home/A/Documents/Kivaro/PDFDATA.SDB" << false;
}

// The socket lives in the shared temporary folder: the name must tell libraries apart and stay
// short enough for a socket path however long the library's path is.
void TestSingleInstance::serverNames() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, same);
    QCOMPARE(instanceServerName(first) == instanceServerName(second), same);
    const QString longest = instanceServerName(QStringLiteral("/x").repeated(400));
    QVERIFY((QDir::tempPath() + QLatin1Char('/') + longest).toLocal8Bit().size() < 100);
    QVERIFY(longest.contains(QString::number(::getuid())));
}

void TestSingleInstance::handOverReachesTheRunningInstance_data() {
    QTest::addColumn<QStringList>("files");
    QTest::newRow("no file: only the window raised") << QStringList();
    QTest::newRow("one archive") << QStringList{"/home/a/Vol 1.cbz"};
    QTest::newRow("names a line could not carry") << QStringList{
        "/home/a/two\nlines.zip", "/home/a/\u5de6\u53f3.pdf", "/home/a/;, \"q\".zip"};
    QStringList many;
    for (int i = 0; i < 500; ++i)
        many << QStringLiteral("/home/a/books/volume %1.zip").arg(i);
    QTest::newRow("many files, more than one read") << many;
}

void TestSingleInstance::handOverReachesTheRunningInstance() {
    QFETCH(QStringList, files);
    const QString name = testServerName(QString::fromLatin1(QTest::currentDataTag()));
    TInstanceServer server(name);
    QVERIFY(server.Listen());
    QSignalSpy handed(&server, &TInstanceServer::FilesHandedOver);
    std::future<bool> taken = handOverLater(name, files);
    QVERIFY(handed.wait(5000));
    QVERIFY(taken.get());
    QCOMPARE(handed.count(), 1);
    QCOMPARE(handed.first().first().toStringList(), files);
}

void TestSingleInstance::nothingIsHandedWithoutARunningInstance() {
    const QString name = testServerName(QStringLiteral("none"));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!instanceListens(name));
    QVERIFY(!handToRunningInstance(name, {QStringLiteral("/a.zip")}));
    // A first start must not wait for an instance that is not there.
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
}

void TestSingleInstance::secondListenerIsRefused() {
    const QString name = testServerName(QStringLiteral("second"));
    TInstanceServer first(name);
    QVERIFY(first.Listen());
    TInstanceServer second(name);
    QVERIFY(!second.Listen());
    QVERIFY(instanceListens(name));
    // Only this user may hand files over.
    const QFile::Permissions others =
        QFile::WriteGroup | QFile::WriteOther | QFile::ReadGroup | QFile::ReadOther;
    QCOMPARE(QFile::permissions(QDir::tempPath() + QLatin1Char('/') + name) & others,
             QFile::Permissions());
}

// Otherwise every start after a crash would hand its files to nobody and end.
void TestSingleInstance::socketOfAKilledInstanceIsTakenOver() {
    const QString name = testServerName(QStringLiteral("killed"));
    QVERIFY(leaveDeadSocket(name));
    QVERIFY(!instanceListens(name));
    TInstanceServer server(name);
    QVERIFY(server.Listen());
    QSignalSpy handed(&server, &TInstanceServer::FilesHandedOver);
    std::future<bool> taken = handOverLater(name, {QStringLiteral("/b.zip")});
    QVERIFY(handed.wait(5000));
    QVERIFY(taken.get());
}

// The program itself: the second start of one library ends at once with status 0, the first goes
// on; killed, the first leaves a socket that the next start takes over.
void TestSingleInstance::secondStartOfTheProgramHandsOverAndEnds() {
    const TempHome home;
    const QString name = instanceServerName(home.databasePath());
    const auto start = [](QProcess& process, const QStringList& arguments) {
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral(KIVARO_EXECUTABLE), arguments);
        return process.waitForStarted();
    };
    const auto waitUntilListening = [&name](QProcess& process) {
        for (int i = 0; i < 200 && process.state() == QProcess::Running; ++i) {
            if (instanceListens(name))
                return true;
            QTest::qWait(50);
        }
        return false;
    };
    QProcess first;
    QVERIFY(start(first, {}));
    QVERIFY(waitUntilListening(first));

    QProcess second;
    QVERIFY(start(second, {home.path() + QStringLiteral("/book.zip")}));
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);

    first.kill();
    QVERIFY(first.waitForFinished(10000));
    QProcess next;
    QVERIFY(start(next, {}));
    QVERIFY(waitUntilListening(next));
    next.kill();
    QVERIFY(next.waitForFinished(10000));
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
