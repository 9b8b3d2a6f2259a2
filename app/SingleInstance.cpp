// The single instance per library: server name, hand-over message, client and server.
#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

#include <memory>

namespace {

constexpr quint32 kMagic = 0x4b56524f; // "KVRO"
constexpr quint32 kVersion = 1;
// The running instance's answer once it has taken the files.
constexpr char kTaken = '1';
// Far more than any command line: a peer that sends more is none of Kivaro's.
constexpr qsizetype kLargestMessage = 1 << 20;

} // namespace

QString instanceServerName(const QString& databasePath) {
    const QByteArray path = QFileInfo(databasePath).absoluteFilePath().toUtf8();
    const QByteArray hash = QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex();
    return QStringLiteral("kivaro-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash.left(32)));
}

QStringList handedFileArguments(const QStringList& arguments) {
    QStringList files;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        files << QFileInfo(arguments[i]).absoluteFilePath();
    return files;
}

QByteArray handOverMessage(const QStringList& files) {
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kMagic << kVersion << files;
    return message;
}

std::optional<QStringList> handedFiles(const QByteArray& message) {
    QDataStream in(message);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint32 version = 0;
    QStringList files;
    in >> magic >> version >> files;
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion)
        return std::nullopt;
    return files;
}

bool handToRunningInstance(const QString& name, const QStringList& files, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(handOverMessage(files));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.bytesAvailable()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return socket.read(1) == QByteArray(1, kTaken);
}

bool instanceListens(const QString& name) {
    QLocalSocket probe;
    probe.connectToServer(name);
    return probe.waitForConnected(1000);
}

TInstanceServer::TInstanceServer(QString name, QObject* parent)
    : QObject(parent)
    , FName(std::move(name))
    , FServer(new QLocalServer(this)) {
    connect(FServer, &QLocalServer::newConnection, this, &TInstanceServer::Accept);
}

TInstanceServer::~TInstanceServer() = default;

// Without socket options Qt binds the name itself, which fails while the socket file exists; with
// them it would put its own socket in place of a running instance's.
bool TInstanceServer::Listen() {
    if (!FServer->listen(FName)) {
        if (FServer->serverError() != QAbstractSocket::AddressInUseError || instanceListens(FName))
            return false;
        QLocalServer::removeServer(FName);
        if (!FServer->listen(FName))
            return false;
    }
    // Another user never reaches this user's library.
    QFile::setPermissions(FServer->fullServerName(), QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

void TInstanceServer::Accept() {
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, received] {
            received->append(socket->readAll());
            const std::optional<QStringList> files = handedFiles(*received);
            if (!files) {
                if (received->size() > kLargestMessage)
                    socket->abort();
                return;
            }
            socket->write(QByteArray(1, kTaken));
            socket->flush();
            received->clear();
            emit FilesHandedOver(*files);
        });
    }
}
