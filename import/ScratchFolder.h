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

// A folder of one import's own inside the scratch folder, named after this process and a
// counter ("<pid>-<n>"), so that imports of other Kivaro processes never meet it. Only the path:
// the caller makes it with makeScratchFolder once the scratch folder itself is made.
QString importScratchPath(const QString& scratch);

// One import's folder inside the user's scratch folder (made private when missing), removed with
// everything in it when the import ends, however it ends. The folder itself is made by whoever
// unpacks into it.
class TImportFolder {
public:
    TImportFolder();
    ~TImportFolder();
    TImportFolder(const TImportFolder&) = delete;
    TImportFolder& operator=(const TImportFolder&) = delete;
    const QString& Path() const { return FPath; }

private:
    QString FPath;
};

// Removes from the scratch folder every import folder whose process has ended, and whatever else
// lies there; the folders of running processes are left to them.
void removeAbandonedScratch(const QString& scratch);

// Path of the entry inside the folder. Absolute names, drive letters and ".." segments (with "/"
// or "\" as separator) are refused with EUnsafeEntryError naming the entry.
QString scratchPathOf(const QString& folder, const QString& entryName);
