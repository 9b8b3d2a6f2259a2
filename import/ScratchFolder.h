// The ZIP import's scratch folder, private to the user under the XDG cache folder, and the safe
// path of an archive entry in it.
#pragma once

#include <QString>

#include <stdexcept>

// An archive entry whose name would be written outside the scratch folder.
class EUnsafeEntryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The scratch folder cannot be made, or cannot be made private to the user.
class EScratchFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "kivaro/scratch" in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache).
QString scratchFolderPath();

// Makes the folder (and its parents) when missing; either way only its owner may enter it.
void makeScratchFolder(const QString& folder);

// Path of the entry inside the folder. Absolute names, drive letters and ".." segments (with "/"
// or "\" as separator) are refused with EUnsafeEntryError naming the entry.
QString scratchPathOf(const QString& folder, const QString& entryName);
