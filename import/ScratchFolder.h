// The scratch folder "tmp" beside the executable, and the safe path of an archive entry in it.
#pragma once

#include <QString>

#include <stdexcept>

// An archive entry whose name would be written outside the scratch folder.
class EUnsafeEntryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The executable's folder followed by "/tmp".
QString scratchFolderPath();

// Path of the entry inside the folder. Absolute names, drive letters and ".." segments (with "/"
// or "\" as separator) are refused with EUnsafeEntryError naming the entry.
QString scratchPathOf(const QString& folder, const QString& entryName);
