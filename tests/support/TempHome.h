// A temporary HOME for one test: the page store and the cache folder then live in a folder of
// their own.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TempHome {
public:
    // Points HOME at a fresh folder; with createKivaroFolder the Documents/Kivaro folder exists.
    explicit TempHome(bool createKivaroFolder = true);
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return FDir.path(); }
    QString documentsPath() const;
    QString kivaroPath() const;
    QString databasePath() const;

private:
    QTemporaryDir FDir;
    QByteArray FOldHome;
};
