// The title loading window: fetches a title's rows as a job of the page service.
#include "reader/LoadingWindow.h"

#include "app/BusyCursor.h"
#include "app/ErrorReport.h"
#include "reader/ReaderRules.h"
#include "store/PageService.h"
#include "store/TitleFetch.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

#include <exception>

TForm3* Form3 = nullptr;

// The picture lives in a static library: its resource must be registered by hand.
static void initReaderResources() {
    Q_INIT_RESOURCE(Reader);
}

namespace {

const QString kFiltering = QStringLiteral("Filtering");
const QString kFetching = QStringLiteral("Fetching");

QFont boldSegoeUi() {
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(12);
    font.setBold(true);
    return font;
}

} // namespace

TForm3::TForm3(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setWindowTitle(QStringLiteral("Form3"));
    setFixedSize(440, 300);
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(12);
    setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    setPalette(palette);
    setAutoFillBackground(true);

    initReaderResources();
    Image1 = new QLabel(this);
    Image1->setGeometry(0, 0, 440, 300);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(QPixmap(QStringLiteral(":/reader/loading.png"))
                          .scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));

    Label1 = new QLabel(QStringLiteral("Now"), this);
    Label1->setFont(boldSegoeUi());
    Label1->move(144, 232);
    Label1->adjustSize();
    Label2 = new QLabel(kFiltering, this);
    Label2->setFont(boldSegoeUi());
    Label2->move(192, 232);
    Label2->setMinimumWidth(80);
    Label2->adjustSize();
}

TForm3::~TForm3() {
    EndFetch();
}

int TForm3::Open(const QString& databasePath, const QString& title) {
    FPath = databasePath;
    FTitle = title;
    FPages.clear();
    return exec();
}

void TForm3::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Guarded([this] { FormShow(); });
    // The activation work starts once the window is up and its first events are dispatched.
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            Guarded([this] { FormActivate(); });
    });
}

void TForm3::keyPressEvent(QKeyEvent* event) {
    Guarded([&] { FormKeyDown(event); });
    // Esc must not reach QDialog, which would close the window with Rejected.
    if (event->key() != Qt::Key_Escape)
        QDialog::keyPressEvent(event);
}

void TForm3::FormShow() {
    if (parentWidget())
        move(centredOver(parentWidget()->window()->frameGeometry(), frameGeometry().size()));
    Label2->setText(kFiltering);
    setResult(0);
}

void TForm3::FormActivate() {
    if (FTitle.isEmpty()) {
        done(mrAbort);
        return;
    }
    Label2->setText(kFetching);
    FetchTitle(FTitle);
}

void TForm3::FetchTitle(const QString& title) {
    FFetch = std::make_shared<TTitleFetch>(FPath);
    FBusy = std::make_unique<TBusyCursor>();
    FWatcher = new QFutureWatcher<std::vector<TPageRow>>(this);
    connect(FWatcher, &QFutureWatcherBase::finished, this,
            [this] { Guarded([this] { FetchDone(); }); });
    // The job keeps the fetch alive: after Esc it ends on its own, unwaited for.
    FWatcher->setFuture(TPageService::Instance().RunKeepingErrors(
        [fetch = FFetch, title] { return fetch->Run(title); }));
}

void TForm3::FetchDone() {
    const QFuture<std::vector<TPageRow>> future = FWatcher->future();
    EndFetch();
    // Esc (or the window manager) may have closed the window while the last rows arrived.
    if (!isVisible())
        return;
    try {
        FPages = future.result();
    } catch (const EFetchAborted&) {
        done(mrAbort);
        return;
    } catch (const std::exception& e) {
        // The title is not opened after a failed fetch: report it and close as aborted.
        ShowErrorReport(QString::fromUtf8(e.what()));
        done(mrAbort);
        return;
    }
    QTimer::singleShot(0, this, [this] { ApplicationEvents1Idle(); });
}

void TForm3::EndFetch() {
    if (FFetch && FWatcher && !FWatcher->isFinished())
        FFetch->Abort();
    // Called from the watcher's own signal as well: it goes once that has returned.
    if (FWatcher) {
        FWatcher->disconnect(this);
        FWatcher->deleteLater();
        FWatcher = nullptr;
    }
    FFetch.reset();
    FBusy.reset();
}

void TForm3::FormKeyDown(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape)
        return;
    EndFetch();
    FPages.clear();
    done(mrAbort);
}

void TForm3::ApplicationEvents1Idle() {
    if (isVisible() && result() == 0)
        done(QDialog::Accepted);
}
