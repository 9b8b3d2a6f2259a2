// Shared by the fuzz targets: quiet Qt, and a failure that libFuzzer records as a finding.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace fuzz {

// Qt's warnings about damaged pictures and archives are expected thousands of times a second.
inline void silenceQt() {
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

// A broken promise of the code under test: libFuzzer saves the input that caused it.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz finding: %s\n", what);
    std::abort();
}

inline QByteArray bytesOf(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// The archive targets' folders: one temporary folder for the whole run, and in it a fresh "run"
// folder per input, holding the input as a file of the given name.
class TArchiveRun {
public:
    TArchiveRun() {
        if (!FBase.isValid())
            fail("no temporary folder");
    }
    // Writes the input into a fresh run folder and returns the file's path.
    QString Start(const uint8_t* data, size_t size, const QString& fileName) {
        QDir run = Folder();
        run.removeRecursively();
        if (!QDir().mkpath(run.path()))
            fail("the run folder cannot be made");
        QFile file(run.filePath(fileName));
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            fail("the archive file cannot be written");
        return file.fileName();
    }
    QDir Folder() const { return QDir(FBase.filePath(QStringLiteral("run"))); }
    // Every file and folder below the run folder must be allowed, by its path relative to it.
    void CheckOnly(const std::function<bool(const QString&)>& allowed, const char* what) const {
        const QDir run = Folder();
        QDirIterator it(run.path(),
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString relative = run.relativeFilePath(it.next());
            if (!allowed(relative)) {
                std::fprintf(stderr, "written where it may not be: %s\n", qPrintable(relative));
                fail(what);
            }
        }
    }

private:
    QTemporaryDir FBase;
};

} // namespace fuzz
