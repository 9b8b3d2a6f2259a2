// Writes page rows in the stored format (zlib level 9 of a BMP file, made with zlib itself)
// straight into a database file, so that tests can fill the store without any import; reads rows
// back.
#pragma once

#include "store/PageStore.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

#include <vector>

// A page of the given size filled with one colour, with its number drawn on it.
QImage makePage(int width, int height, QColor colour = Qt::white, int number = 0);

// A page whose every pixel differs from its neighbours, so that any lossy step shows.
QImage noisyPage(int width, int height, quint32 seed);

// The stored bytes of a page: BMP file of the image, compressed by zlib's compress2 at level 9.
QByteArray storedPageBytes(const QImage& page);

struct TFixturePage {
    QImage Image;
    int SubImage = 0;
};

// Appends a title to the database file (tables are created when missing): ids continue from the
// largest ID and TITLE_ID, PAGE_ID runs from 1. Returns the TITLE_ID given.
int appendTitle(const QString& databasePath, const QString& title,
                const std::vector<TFixturePage>& pages);

// Convenience: n portrait pages of 60 x 80 pixels, none marked.
int appendTitle(const QString& databasePath, const QString& title, int pageCount);

// Appends one raw row, e.g. with damaged IMAGE bytes.
void appendRawRow(const QString& databasePath, const TPageRow& row);

// All rows of pdfdatabase in ID order, read with SQLite alone.
std::vector<TPageRow> storedRows(const QString& databasePath);
