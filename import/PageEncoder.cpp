// The page image encoder: decoding on the caller's thread, compression on the page service.
#include "import/PageEncoder.h"

#include "import/ImportRules.h"
#include "store/PageImage.h"
#include "store/PageService.h"

#include <QImageReader>
#include <QPainter>
#include <QThread>

#include <algorithm>

namespace {

[[noreturn]] void decodeFailed(const QString& fileName, const QString& reason) {
    throw EPictureDecodeError(
        QStringLiteral("The picture %1 cannot be decoded: %2").arg(fileName, reason).toStdString());
}

// A new bitmap starts white: transparent parts of the picture come out white.
QImage onWhiteBitmap(const QImage& picture, const QString& fileName) {
    // Without an alpha channel there is nothing to show through, so converting to RGB32 is enough;
    // a null result is reported as out of memory.
    if (!picture.hasAlphaChannel()) {
        QImage bitmap = picture.convertToFormat(QImage::Format_RGB32);
        if (bitmap.isNull())
            decodeFailed(fileName, QStringLiteral("out of memory"));
        return bitmap;
    }
    QImage bitmap(picture.size(), QImage::Format_RGB32);
    if (bitmap.isNull())
        decodeFailed(fileName, QStringLiteral("out of memory"));
    bitmap.fill(Qt::white);
    QPainter painter(&bitmap);
    painter.drawImage(0, 0, picture);
    return bitmap;
}

// Lets the first constructor check the size inside its member initialiser, so a picture that is
// too large raises EPageTooLargeError before FImg holds it.
const QImage& showable(const QImage& page) {
    checkPageSize(page.size(), QStringLiteral("The page"));
    return page;
}

} // namespace

QImage readPagePicture(const QString& fileName) {
    const QByteArray format = pageImageFormat(fileName);
    if (format.isEmpty())
        decodeFailed(fileName, QStringLiteral("no decoder is registered for its extension"));
    allowLargePictures();
    QImageReader reader(fileName, format);
    const QString what = QStringLiteral("The picture %1").arg(fileName);
    // Refused before its pixels are allocated, when the header tells the size.
    checkPageSize(reader.size(), what);
    QImage picture = reader.read();
    if (picture.isNull())
        decodeFailed(fileName, reader.errorString());
    // Checked again on the decoded picture, for the case where the header gave no size before
    // reading.
    checkPageSize(picture.size(), what);
    return picture;
}

TMyThread::TMyThread(const QImage& AImg)
    : FImg(showable(AImg)) {
    Start();
}

// FImg is complete before the body runs, so ARect takes the size of the white bitmap and the job
// started afterwards reads a finished image.
TMyThread::TMyThread(const QString& FileName, QRect& ARect)
    : FImg(onWhiteBitmap(readPagePicture(FileName), FileName)) {
    ARect = QRect(0, 0, FImg.width(), FImg.height());
    Start();
}

// The job captures this: without the wait, a running compression would write into the members of a
// destroyed encoder.
TMyThread::~TMyThread() {
    FJob.waitForFinished();
}

void TMyThread::Start() {
    FJob = TPageService::Instance().Run([this] { Execute(); });
}

const QByteArray& TMyThread::Stream() {
    FJob.waitForFinished();
    if (FFailed)
        throw EPageEncodeError(FFailure.toStdString());
    return FStream;
}

// Runs on the page service, where an exception must not leave the job: the failure is kept, and
// Stream raises it again on the thread that collects.
void TMyThread::Execute() {
    try {
        FStream = encodePageImage(FImg);
    } catch (const std::exception& e) {
        FStream.clear();
        FFailed = true;
        FFailure = QString::fromUtf8(e.what());
    }
}

namespace {
constexpr int kMaxEncodersInFlight = 4;
}

TEncoderQueue::TEncoderQueue(TCollect collect)
    : FCollect(std::move(collect))
    , FLimit(size_t(std::clamp(QThread::idealThreadCount(), 1, kMaxEncodersInFlight))) {}

void TEncoderQueue::Add(std::unique_ptr<TMyThread> encoder) {
    FPending.push_back(std::move(encoder));
    // With a limit of 4, the fourth Add collects the first encoder, so at most three stay pending
    // once Add returns.
    if (FPending.size() >= FLimit)
        CollectOldest();
}

void TEncoderQueue::Finish() {
    while (!FPending.empty())
        CollectOldest();
}

void TEncoderQueue::CollectOldest() {
    {
        // Only the wait happens under TWaiting; the second Stream call below returns at once, so
        // FCollect runs without the marker, and a failed job raises there.
        const TPageService::TWaiting waiting;
        FPending.front()->Stream();
    }
    FCollect(FCollected, FPending.front()->Stream());
    // Popped only after FCollect returns, so an encoder whose Stream or collect raised stays
    // queued; FCollected numbers the pages from 0 in Add order.
    FPending.pop_front();
    ++FCollected;
}
