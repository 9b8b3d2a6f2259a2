// A file written under a temporary name beside its target and renamed onto the target once it is
// complete: a failed or cancelled write never leaves a partial file behind.
#pragma once

#include <QString>

#include <stdexcept>

// The chosen place cannot take the file: its folder is missing or not writable, or it is the
// library itself.
class ETargetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The disk (or a size limit of the file) has no room for the file; nothing was left behind.
class ETargetFullError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TPartialFile {
public:
    // Who may read the file: the user only (a copy of the library holds the password), or whoever
    // the user's umask lets (a file made to be shared).
    enum class TReaders { OwnerOnly, ByUmask };

    // Creates the empty temporary file in the target's folder; raises ETargetError when that
    // folder cannot take it.
    explicit TPartialFile(QString target, TReaders readers = TReaders::OwnerOnly);
    // Removes the temporary file unless it was committed.
    ~TPartialFile();
    TPartialFile(const TPartialFile&) = delete;
    TPartialFile& operator=(const TPartialFile&) = delete;

    QString Target() const { return FTarget; }
    QString TemporaryPath() const { return FTemporary; }
    // Puts the written file on disk and renames it onto the target, replacing an older file.
    void Commit();

    // The error for a write into the temporary file that failed with this errno: a full disk (or
    // file size limit) raises ETargetFullError, anything else ETargetError.
    [[noreturn]] void RaiseWriteError(int error) const;
    // Why writing the temporary file fails, for a writer that did not keep errno: more bytes are
    // tried at its end, and the errno of that write is given (EIO when it went).
    int ProbeWriteError() const;

private:
    QString FTarget;
    QString FTemporary;
    bool FCommitted = false;
};
