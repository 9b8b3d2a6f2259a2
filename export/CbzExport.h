// A stored title written as a CBZ file: a ZIP of lossless PNG pages named 0001.png, 0002.png, ...
// in page order, which the ZIP import reads back pixel for pixel.
#pragma once

#include "store/TaskEvents.h"

#include <QString>

#include <stdexcept>

// The title, or one of its pages, cannot be read from the library; nothing was written.
class EExportSourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The entry name of page pageNumber (from 1) of a title of pageCount pages: zero-padded to four
// digits, or to the digits of pageCount when it has more, so that names sort in page order.
QString cbzEntryName(int pageNumber, int pageCount);

// Writes the title's pages into target; progress counts pages. The file is written beside the
// target and renamed onto it at the end, so a cancel (ETaskCancelled), a page that cannot be read
// (EExportSourceError), a full disk (ETargetFullError) or an unwritable place (ETargetError)
// leaves no file behind. Returns the pages written.
int exportTitleAsCbz(const QString& databasePath, const QString& title, const QString& target,
                     const TTaskEvents& events = {});
