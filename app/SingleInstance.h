// One Kivaro per library: the local server the first start listens on, and the hand-over of a
// later start's files to it.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QLocalServer;

// The server's name for this user and the database file: runs with another HOME (another
// library) never meet. A hash keeps the socket path short whatever the file's path.
QString instanceServerName(const QString& databasePath);

// The files of the command line as absolute paths, resolved against the starting folder.
QStringList handedFileArguments(const QStringList& arguments);

// The message a later start sends: the files it was given, none to only raise the window.
QByteArray handOverMessage(const QStringList& files);
// The files of a whole message; nothing while it is incomplete or when it is none of Kivaro's.
std::optional<QStringList> handedFiles(const QByteArray& message);

// Hands the files to the instance listening on name and waits for its word that it took them.
// False when none listens or it did not answer within the time.
bool handToRunningInstance(const QString& name, const QStringList& files, int timeoutMs = 5000);

// True when an instance listens on name, whether or not it answers.
bool instanceListens(const QString& name);

// The first start's end of the hand-over.
class TInstanceServer : public QObject {
    Q_OBJECT
public:
    explicit TInstanceServer(QString name, QObject* parent = nullptr);
    ~TInstanceServer() override;

    // Listens on the name; a socket left by a Kivaro that ended abruptly is taken over. False
    // when another instance listens on it already.
    bool Listen();

signals:
    // A later start handed these files over (maybe none); it has ended or is ending.
    void FilesHandedOver(const QStringList& files);

private:
    void Accept();

    QString FName;
    QLocalServer* FServer;
};
