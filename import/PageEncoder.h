// The page image encoder TMyThread: one page bitmap compressed into the stored page image format
// (a level-9 zlib stream of a BMP file) as a job of the page service.
#pragma once

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>

// An image file that cannot be read, whose extension has no decoder, or whose data the decoder
// rejects.
class EPictureDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The picture of an image file, decoded by its extension; one whose header declares a side longer
// than a page can be raises EPageTooLargeError before its pixels are allocated.
QImage readPagePicture(const QString& fileName);

class TMyThread final {
public:
    // Encodes the picture; one larger than the reader can show raises EPageTooLargeError. The
    // QImage copy shares the pixels copy-on-write, so nobody can change the encoder's bitmap
    // afterwards and no memory is doubled. The picture must own its pixels (not wrap a buffer that
    // its owner frees before Stream returns).
    explicit TMyThread(const QImage& AImg);
    // Decodes the file by its extension on the caller's thread, draws it unscaled onto a white
    // bitmap and sets ARect to (0, 0, width, height). A decoder error, or a picture larger than
    // the reader can show, leaves the constructor and no worker runs.
    TMyThread(const QString& FileName, QRect& ARect);
    // Waits for the compression.
    ~TMyThread();
    TMyThread(const TMyThread&) = delete;
    TMyThread& operator=(const TMyThread&) = delete;

    // The complete zlib stream, after waiting for the job (a job not started yet runs on the
    // calling thread). A job that failed (e.g. out of memory) never hands out a partial stream:
    // EPageEncodeError is raised instead.
    const QByteArray& Stream();

private:
    void Start();
    void Execute();

    QImage FImg;
    QByteArray FStream;
    bool FFailed = false;
    QString FFailure;
    QFuture<void> FJob;
};

// Keeps a few encoders compressing side by side and hands their streams out in the order the
// encoders were added, so that the rows are exactly those of one encoder at a time. One encoder
// per core, never more than four: each holds a whole page and its compressed stream. A job of the
// page service that collects here lets the pool use another thread while it waits.
class TEncoderQueue {
public:
    // Receives the index of the page (from 0, in the order of Add) and its complete stream.
    using TCollect = std::function<void(int index, const QByteArray& stream)>;
    explicit TEncoderQueue(TCollect collect);

    // Collects the oldest encoder first when the queue is full.
    void Add(std::unique_ptr<TMyThread> encoder);
    // Collects every encoder still queued.
    void Finish();

private:
    void CollectOldest();

    TCollect FCollect;
    std::deque<std::unique_ptr<TMyThread>> FPending;
    size_t FLimit;
    int FCollected = 0;
};
