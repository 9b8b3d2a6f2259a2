// Reads a Windows .cur file into a QCursor, hotspot included.
#pragma once

#include <QCursor>
#include <QString>

// The cursor in the file; the default arrow when the file is missing or unreadable.
QCursor LoadCursorFile(const QString& path);
