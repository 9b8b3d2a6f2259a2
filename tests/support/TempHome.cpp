// A temporary HOME for one test.
#include "tests/support/TempHome.h"

#include <QDir>

TempHome::TempHome(bool createKivaroFolder)
    : FOldHome(qgetenv("HOME")) {
    qputenv("HOME", FDir.path().toUtf8());
    // The Documents and cache folders are found through HOME only when no XDG settings point
    // elsewhere: the page store and the scratch folder then belong to this test alone.
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DOCUMENTS_DIR");
    qunsetenv("XDG_CACHE_HOME");
    QDir().mkpath(documentsPath());
    if (createKivaroFolder)
        QDir().mkpath(kivaroPath());
}

TempHome::~TempHome() {
    qputenv("HOME", FOldHome);
}

QString TempHome::documentsPath() const {
    return FDir.path() + "/Documents";
}
QString TempHome::kivaroPath() const {
    return documentsPath() + "/Kivaro";
}
QString TempHome::databasePath() const {
    return kivaroPath() + "/PDFDATA.SDB";
}
