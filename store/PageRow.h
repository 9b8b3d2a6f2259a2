// One row of table pdfdatabase, as every part of the program sees it.
#pragma once

#include <QByteArray>
#include <QString>

struct TPageRow {
    qint32 ID = 0;
    qint32 PAGE_ID = 0;
    QByteArray IMAGE;
    qint32 TITLE_ID = 0;
    QString TITLE;
    qint32 SUBIMAGE = 0;
};
