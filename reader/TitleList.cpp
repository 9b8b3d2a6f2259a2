// The title list and the desk: every title's first page as a thumbnail at a random place, the
// selected one on top in a red frame; reordering by drag and drop, deletion.
#include "app/ErrorReport.h"
#include "app/MainWindow.h"
#include "reader/DeskThumbnails.h"
#include "reader/Thumbnails.h"
#include "store/PageImage.h"
#include "store/PageStore.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

namespace {

// Item data: the thumbnail place, the decoded thumbnail, and whether decoding failed.
constexpr int kRectRole = Qt::UserRole;
constexpr int kThumbnailRole = Qt::UserRole + 1;
constexpr int kBrokenRole = Qt::UserRole + 2;
// The row ID of the first page, while its thumbnail is still being made.
constexpr int kPendingIdRole = Qt::UserRole + 3;

constexpr int kFrameWidth = 10;

QRandomGenerator& deskRandom() {
    static QRandomGenerator random{static_cast<quint32>(QDateTime::currentMSecsSinceEpoch())};
    return random;
}

void seedFromClock() {
    deskRandom().seed(quint32(QDateTime::currentMSecsSinceEpoch()));
}

QRect toQRect(const TThumbRect& r) {
    return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

TThumbRect rectOf(const QListWidgetItem* item) {
    return item->data(kRectRole).value<TThumbRect>();
}

// The thumbnail-sized copy drawn on every repaint, so that a repaint inflates nothing.
QImage thumbnailOf(const QImage& page, const TThumbRect& rect) {
    return page.scaled(rect.Right - rect.Left, rect.Bottom - rect.Top, Qt::IgnoreAspectRatio,
                       Qt::SmoothTransformation);
}

QString decodeFailure(const QString& title, const QString& error) {
    return QStringLiteral("The first page of \"%1\" cannot be shown: %2").arg(title, error);
}

} // namespace

TThumbRect TForm1::thumbnailRect(int width, int height) const {
    const QSize size = thumbnailSize(width, height);
    const QPoint place = thumbnailPlace(size, PaintBox1->size(), deskRandom());
    return {place.x(), place.y(), place.x() + size.width(), place.y() + size.height()};
}

QImage TForm1::loadFirstPage(const QString& title) {
    const std::optional<TDeskRow> row = DataModule4->FindDeskRow(title);
    if (!row)
        return {};
    return decodePageImage(DataModule4->DeskImage(*row));
}

void TForm1::AddTitle(const QString& title, const TThumbRect& rect) {
    auto* item = new QListWidgetItem(title);
    item->setData(kRectRole, QVariant::fromValue(rect));
    ListBox1->addItem(item);
}

int TForm1::FindTitle(const QString& title) const {
    for (int i = 0; i < ListBox1->count(); ++i) {
        if (ListBox1->item(i)->text().compare(title, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TForm1::SelectedTitle() const {
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    return selected.isEmpty() ? -1 : ListBox1->row(selected.first());
}

void TForm1::ClearTitleSelection() {
    ListBox1->clearSelection();
    ListBox1->setCurrentRow(-1);
}

// Appends the titles of the open desk query. Their thumbnails come from the thumbnail cache or
// are decoded, in the background or at once; a first page that cannot be decoded still lists
// its title (as an empty frame) and is reported once, after all thumbnails are in.
void TForm1::AppendDeskRows(bool skipListed, bool inBackground) {
    std::vector<TDeskRow> rows;
    for (const TDeskRow& row : DataModule4->DeskRows()) {
        if (skipListed && FindTitle(row.TITLE) >= 0)
            continue;
        AddTitle(row.TITLE, {});
        ListBox1->item(ListBox1->count() - 1)->setData(kPendingIdRole, row.ID);
        rows.push_back(row);
    }
    delete DeskLoader;
    DeskFailures.clear();
    if (!inBackground) {
        SQLite::Database db = openStoreConnection(DataModule4->FileName(), SQLite::OPEN_READONLY);
        const TThumbnailCache cache;
        for (const TDeskRow& row : rows)
            PlaceThumbnail(cache.Load(db, row));
        ReportDeskFailures();
        return;
    }
    DeskLoader = new TDeskThumbnails(DataModule4->FileName(), std::move(rows), this);
    connect(DeskLoader, &TDeskThumbnails::Ready, DeskLoader,
            [this](const TDeskThumbnail& thumbnail) {
                PlaceThumbnail(thumbnail);
                PaintBox1->update();
            });
    connect(DeskLoader, &TDeskThumbnails::Finished, DeskLoader, [this] {
        DeskLoader->deleteLater();
        DeskLoader = nullptr;
        ReportDeskFailures();
    });
    DeskLoader->Start();
}

void TForm1::PlaceThumbnail(const TDeskThumbnail& thumbnail) {
    // Thumbnails come about in list order: the search starts where the last one was found.
    const int count = ListBox1->count();
    for (int step = 0; step < count; ++step) {
        const int row = (DeskSearchStart + step) % count;
        QListWidgetItem* item = ListBox1->item(row);
        if (item->data(kPendingIdRole) != QVariant(thumbnail.Id) || item->text() != thumbnail.Title)
            continue;
        DeskSearchStart = row;
        item->setData(kPendingIdRole, QVariant());
        item->setData(kRectRole, QVariant::fromValue(thumbnailRect(thumbnail.Page.width(),
                                                                   thumbnail.Page.height())));
        if (thumbnail.Error.isEmpty()) {
            item->setData(kThumbnailRole, thumbnail.Thumbnail);
        } else {
            item->setData(kBrokenRole, true);
            DeskFailures << decodeFailure(thumbnail.Title, thumbnail.Error);
        }
        return;
    }
}

void TForm1::ReportDeskFailures() {
    if (!DeskFailures.isEmpty())
        ShowErrorReport(DeskFailures.join('\n'));
    DeskFailures.clear();
}

void TForm1::WaitForDesk() {
    if (DeskLoader)
        DeskLoader->WaitDone();
}

void TForm1::fillTitleList() {
    DataModule4->OpenDeskQuery();
    AppendDeskRows(true, true);
}

void TForm1::rebuildTitleList() {
    ListBox1->clear();
    DataModule4->OpenDeskQuery();
    AppendDeskRows(false, false);
}

QImage TForm1::DeskThumbnail(QListWidgetItem* item) {
    if (item->data(kBrokenRole).toBool() || item->data(kPendingIdRole).isValid())
        return {};
    QImage thumbnail = item->data(kThumbnailRole).value<QImage>();
    if (!thumbnail.isNull())
        return thumbnail;
    // A title added by an import has no thumbnail yet: decode it once. A failure is reported
    // after the painting, never from inside it.
    try {
        const QImage page = loadFirstPage(item->text());
        if (page.isNull())
            return {};
        thumbnail = thumbnailOf(page, rectOf(item));
        item->setData(kThumbnailRole, thumbnail);
    } catch (const std::exception& e) {
        item->setData(kBrokenRole, true);
        const QString message = decodeFailure(item->text(), QString::fromUtf8(e.what()));
        QTimer::singleShot(0, this, [message] { ShowErrorReport(message); });
    }
    return thumbnail;
}

void TForm1::PaintBox1Paint() {
    if (!PaintBox1->IsPainting()) {
        PaintBox1->update();
        return;
    }
    if (!DataModule4)
        return;
    if (!DataModule4->DeskQueryOpen())
        DataModule4->OpenDeskQuery();
    seedFromClock();

    QPainter canvas(PaintBox1);
    const QColor background = PaintBox1->palette().color(QPalette::Window);
    canvas.fillRect(PaintBox1->rect(), background);

    const int selected = SelectedTitle();
    for (int i = 0; i < ListBox1->count(); ++i) {
        if (i == selected)
            continue;
        QListWidgetItem* item = ListBox1->item(i);
        const QImage thumbnail = DeskThumbnail(item);
        if (!thumbnail.isNull())
            canvas.drawImage(toQRect(rectOf(item)), thumbnail);
    }
    if (selected < 0)
        return;
    QListWidgetItem* item = ListBox1->item(selected);
    const QImage thumbnail = DeskThumbnail(item);
    const QRect rect = toQRect(rectOf(item));
    canvas.setPen(QPen(Qt::red, kFrameWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    canvas.setBrush(background);
    canvas.drawRect(rect);
    if (!thumbnail.isNull())
        canvas.drawImage(rect, thumbnail);
}

void TForm1::ListBox1Click() {
    PaintBox1Paint();
}

bool TForm1::ListBox1DragOver(const QPoint&) {
    return true;
}

void TForm1::ListBox1DragDrop(const QPoint& pos) {
    const int source = SelectedTitle();
    if (source < 0)
        return;
    // A drop below the last item, or off the items (border, scroll bar), means the last place.
    const QModelIndex under = ListBox1->indexAt(pos);
    const int target = under.isValid() ? under.row() : ListBox1->count() - 1;
    QListWidgetItem* item = ListBox1->takeItem(source);
    ListBox1->insertItem(target, item);
    ClearTitleSelection();
    PaintBox1Paint();
}

bool TForm1::ListBox1KeyDown(QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    ListBox1DblClick();
    return true;
}

void TForm1::DeleteExecute() {
    const int selected = SelectedTitle();
    if (selected < 0)
        return;
    DataModule4->DeleteTitle(ListBox1->item(selected)->text());
    delete ListBox1->takeItem(selected);
    ClearTitleSelection();
    PaintBox1Paint();
}
