// The library page: title list and desk over the title model; filter, reordering, deletion,
// thumbnails.
#include "reader/LibraryView.h"

#include "app/ErrorReport.h"
#include "reader/DeskThumbnails.h"
#include "reader/TitleFilter.h"
#include "reader/TitleListModel.h"
#include "store/PageStore.h"
#include "store/ReadingState.h"

#include <QAction>
#include <QDateTime>
#include <QDragMoveEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int kFrameWidth = 10;
// The progress bar under a thumbnail, clear of the selection frame.
constexpr int kProgressGap = 7;
constexpr int kProgressHeight = 4;
const QColor kProgressTrack(0, 0, 0, 70);
const QColor kProgressRead(30, 90, 200);
const QColor kFinished(0, 150, 70);
constexpr int kListWidth = 280;
constexpr int kDeskRefreshMs = 400;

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

// A thin bar under the thumbnail, full and green once the title was read to the end, which also
// gets a check mark in its corner. Titles never opened have none.
void drawProgress(QPainter& canvas, const QRect& thumbnail, const TReadingProgress& progress,
                  int deskHeight) {
    if (progress.PageId <= 0 && !progress.Finished)
        return;
    const int top = std::min(thumbnail.bottom() + kProgressGap, deskHeight - kProgressHeight);
    const QRect track(thumbnail.left(), top, thumbnail.width(), kProgressHeight);
    canvas.save();
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(kProgressTrack);
    canvas.drawRect(track);
    canvas.setBrush(progress.Finished ? kFinished : kProgressRead);
    canvas.drawRect(track.adjusted(0, 0, int(-track.width() * (1 - progress.Fraction())), 0));
    if (progress.Finished) {
        const QRect badge(thumbnail.right() - 17, thumbnail.top() + 2, 16, 16);
        canvas.setRenderHint(QPainter::Antialiasing);
        canvas.drawEllipse(badge);
        canvas.setPen(QPen(Qt::white, 2));
        canvas.drawPolyline(
            QPolygon({badge.topLeft() + QPoint(4, 8), badge.topLeft() + QPoint(7, 11),
                      badge.topLeft() + QPoint(12, 5)}));
    }
    canvas.restore();
}

QString decodeFailure(const QString& title, const QString& error) {
    return QStringLiteral("The first page of \"%1\" cannot be shown: %2").arg(title, error);
}

QFont segoeUi(int pixelSize) {
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

// The title list: Qt's own item moving is off; a drag within the list is always accepted and its
// drop reaches the view, which decides the move.
class TTitleList : public QListView {
public:
    explicit TTitleList(TLibraryView& view)
        : QListView(&view)
        , FView(view) {
        setSelectionMode(QAbstractItemView::SingleSelection);
        setDragEnabled(true);
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::InternalMove);
        setDefaultDropAction(Qt::MoveAction);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (event->source() == this)
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (event->source() == this)
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dropEvent(QDropEvent* event) override {
        // The view moves the title itself; Qt must not move or remove anything on its own.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        Guarded([&] { FView.ListBox1DragDrop(event->position().toPoint()); });
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            emit FView.OpenRequested();
            return;
        }
        if (event->key() == Qt::Key_Escape && FView.ClearFilter())
            return;
        QListView::keyPressEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        QListView::mouseDoubleClickEvent(event);
        emit FView.OpenRequested();
    }

private:
    TLibraryView& FView;
};

// The filter field: Esc empties it; on an empty field Esc goes on to the window.
class TFilterField : public QLineEdit {
public:
    explicit TFilterField(TLibraryView& view, QWidget* parent)
        : QLineEdit(parent)
        , FView(view) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && FView.ClearFilter())
            return;
        QLineEdit::keyPressEvent(event);
    }

private:
    TLibraryView& FView;
};

// The desk: drawn from the model on every paint.
class TDesk : public QWidget {
public:
    explicit TDesk(TLibraryView& view)
        : QWidget(&view)
        , FView(view) {}

protected:
    void paintEvent(QPaintEvent*) override {
        Guarded([this] { FView.DrawDesk(*this); });
    }

private:
    TLibraryView& FView;
};

TLibraryView::TLibraryView(TDataModule4& store, QWidget* parent)
    : QWidget(parent)
    , FStore(store)
    , FModel(new TTitleListModel(this))
    , FFilter(new TTitleFilterModel(this))
    , FFilterField(new TFilterField(*this, this))
    , FList(new TTitleList(*this))
    , FDesk(new TDesk(*this))
    , FPopupMenu(new QMenu(this))
    , FDeskRefresh(new QTimer(this)) {
    setObjectName(QStringLiteral("LibraryView"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    FFilterField->setObjectName(QStringLiteral("FilterEdit"));
    FFilterField->setFixedWidth(kListWidth);
    FFilterField->setPlaceholderText(QStringLiteral("Find a title (Ctrl+F)"));
    FFilterField->setClearButtonEnabled(true);
    connect(FFilterField, &QLineEdit::textChanged, this,
            [this](const QString& text) { Guarded([&] { FilterTitles(text); }); });
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(find, &QShortcut::activated, this, [this] {
        FFilterField->setFocus(Qt::ShortcutFocusReason);
        FFilterField->selectAll();
    });
    column->addWidget(FFilterField);

    FFilter->setSourceModel(FModel);
    // A title's text never changes: a new thumbnail need not run the filter again.
    FFilter->setDynamicSortFilter(false);
    FList->setObjectName(QStringLiteral("ListBox1"));
    FList->setModel(FFilter);
    FList->setFixedWidth(kListWidth);
    FList->setFont(segoeUi(20));
    FList->setStyleSheet(QStringLiteral("QListView::item { height: 28px; }"));
    // Every item has the same height: the list measures one, not thousands.
    FList->setUniformItemSizes(true);
    FList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        TakeSelection();
        PaintBox1Paint();
    });
    connect(FList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { FPopupMenu->exec(FList->viewport()->mapToGlobal(pos)); });
    column->addWidget(FList, 1);
    layout->addLayout(column);

    // Thumbnails come by the thousand: the desk is drawn again for a batch of them, not for each.
    FDeskRefresh->setSingleShot(true);
    FDeskRefresh->setInterval(kDeskRefreshMs);
    connect(FDeskRefresh, &QTimer::timeout, FDesk, qOverload<>(&QWidget::update));

    // Any change of the titles, their places or pictures draws the desk's thumbnails anew; a
    // thumbnail placed as it comes is laid onto them.
    connect(FModel, &QAbstractItemModel::dataChanged, this, [this] {
        if (!FPlacing)
            InvalidateDesk();
    });
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] { InvalidateDesk(); });
    connect(FModel, &QAbstractItemModel::layoutChanged, this, [this] { InvalidateDesk(); });
    connect(FModel, &QAbstractItemModel::rowsInserted, this, [this] { InvalidateDesk(); });
    connect(FModel, &QAbstractItemModel::rowsRemoved, this, [this] { InvalidateDesk(); });
    connect(FModel, &QAbstractItemModel::rowsMoved, this, [this] { InvalidateDesk(); });

    FPopupMenu->setObjectName(QStringLiteral("PopupMenu1"));
    FDesk->setObjectName(QStringLiteral("PaintBox1"));
    layout->addWidget(FDesk, 1);
}

TLibraryView::~TLibraryView() {
    StopLoaders();
}

void TLibraryView::AddContextAction(QAction* action) {
    const QList<QAction*> present = FPopupMenu->actions();
    FPopupMenu->insertAction(present.isEmpty() ? nullptr : present.first(), action);
}

void TLibraryView::SetProgress(const QString& title, const TReadingProgress& progress) {
    if (FModel->SetProgress(title, progress))
        FDesk->update();
}

void TLibraryView::LoadProgress() {
    FModel->SetProgress(FStore.ReadingProgress());
}

void TLibraryView::SetDeleteAction(QAction* action) {
    FPopupMenu->addAction(action);
    connect(action, &QAction::triggered, this, [this] { Guarded([this] { DeleteExecute(); }); });
}

void TLibraryView::AddTitleAction(QAction* action) {
    FPopupMenu->addAction(action);
}

int TLibraryView::FindTitle(const QString& title) const {
    return FModel->Find(title);
}

int TLibraryView::SelectedTitle() const {
    const QModelIndexList selected = FList->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : FFilter->mapToSource(selected.first()).row();
}

QString TLibraryView::SelectedTitleText() const {
    const int selected = SelectedTitle();
    return selected < 0 ? QString() : FModel->Entry(selected).Title;
}

void TLibraryView::SelectTitle(int row) {
    const QModelIndex shown = FFilter->mapFromSource(FModel->index(row));
    if (shown.isValid()) {
        FList->setCurrentIndex(shown);
        return;
    }
    ClearTitleSelection();
    FChosen = FModel->index(row);
}

void TLibraryView::TakeSelection() {
    // Rows the filter hides leave the selection without the user choosing anything.
    if (FFiltering)
        return;
    const int selected = SelectedTitle();
    FChosen =
        selected < 0 ? QPersistentModelIndex() : QPersistentModelIndex(FModel->index(selected));
}

void TLibraryView::FilterTitles(const QString& text) {
    {
        const QScopedValueRollback filtering(FFiltering, true);
        FFilter->SetText(text);
        InvalidateDesk();
        const QModelIndex shown = FFilter->mapFromSource(FChosen);
        if (shown.isValid()) {
            FList->setCurrentIndex(shown);
            FList->scrollTo(shown);
        } else {
            ClearTitleSelection();
        }
    }
    PaintBox1Paint();
}

bool TLibraryView::ClearFilter() {
    if (FFilterField->text().isEmpty())
        return false;
    FFilterField->clear();
    return true;
}

std::vector<int> TLibraryView::ShownRows() const {
    std::vector<int> rows;
    rows.reserve(size_t(FFilter->rowCount()));
    for (int i = 0; i < FFilter->rowCount(); ++i)
        rows.push_back(FFilter->mapToSource(FFilter->index(i, 0)).row());
    return rows;
}

void TLibraryView::ClearTitleSelection() {
    FList->clearSelection();
    FList->setCurrentIndex({});
}

void TLibraryView::fillTitleList() {
    FStore.OpenDeskQuery();
    LoadThumbnails(FModel->AppendNew(FStore.DeskRows()));
    LoadProgress();
}

void TLibraryView::rebuildTitleList() {
    StopLoaders();
    FStore.OpenDeskQuery();
    const std::vector<TDeskRow>& rows = FStore.DeskRows();
    FModel->Reset(rows);
    LoadThumbnails(rows);
    LoadProgress();
    WaitForDesk();
}

void TLibraryView::AddTitle(const QString& title) {
    FStore.OpenDeskQuery();
    const std::optional<TDeskRow> row = FStore.FindDeskRow(title);
    if (row)
        LoadThumbnails(FModel->AppendNew({*row}));
}

// Thumbnails come from the cache or are decoded by jobs of the page service; a first page that
// cannot be decoded still lists its title (as an empty frame) and is reported once, after all
// thumbnails are in.
void TLibraryView::LoadThumbnails(std::vector<TDeskRow> rows) {
    if (rows.empty())
        return;
    auto* loader = new TDeskThumbnails(FStore.FileName(), std::move(rows), this);
    if (BehindPassword()) {
        // Files written before the password was set go as well.
        TThumbnailCache::RemoveAll();
        loader->SetCache(
            TThumbnailCache(TThumbnailCache::DefaultFolder(), TThumbnailCache::TKeep::InMemory));
    }
    connect(loader, &TDeskThumbnails::Ready, this, [this](const TDeskThumbnail& thumbnail) {
        PlaceThumbnail(thumbnail);
        if (!FDeskRefresh->isActive())
            FDeskRefresh->start();
    });
    connect(loader, &TDeskThumbnails::Finished, this, [this, loader] { LoaderFinished(loader); });
    FLoaders.push_back(loader);
    loader->Start();
}

bool TLibraryView::BehindPassword() const {
    try {
        return !FStore.ReadPassword().isEmpty();
    } catch (const std::exception&) {
        // A password that cannot be read may be there: the thumbnails stay in memory.
        return true;
    }
}

void TLibraryView::PlaceThumbnail(const TDeskThumbnail& thumbnail) {
    // Thumbnails come about in list order: the search starts where the last one was found.
    const int row = FModel->FindPending(thumbnail.Id, thumbnail.Title, FSearchStart);
    if (row < 0)
        return;
    FSearchStart = row;
    {
        const QScopedValueRollback placing(FPlacing, true);
        FModel->SetThumbnail(row, thumbnail, PlaceFor(thumbnail.Page));
    }
    // Laid on top as it comes; once all are in, the desk is drawn in list order again.
    if (FLayerValid && FFilter->mapFromSource(FModel->index(row)).isValid()) {
        QPainter layer(&FDeskLayer);
        DrawThumbnail(layer, row);
    }
    if (!thumbnail.Error.isEmpty())
        FDeskFailures << decodeFailure(thumbnail.Title, thumbnail.Error);
}

TThumbRect TLibraryView::PlaceFor(QSize page) {
    // A hidden window has its size but not yet its layout: the desk's size comes from it.
    layout()->activate();
    return thumbnailRect(thumbnailSize(page.width(), page.height()), FDesk->size(), deskRandom());
}

void TLibraryView::LoaderFinished(TDeskThumbnails* loader) {
    std::erase(FLoaders, loader);
    loader->deleteLater();
    FDeskRefresh->stop();
    InvalidateDesk();
    if (!FLoaders.empty() || FDeskFailures.isEmpty())
        return;
    const QString failures = FDeskFailures.join('\n');
    FDeskFailures.clear();
    ShowErrorReport(failures);
}

void TLibraryView::StopLoaders() {
    for (TDeskThumbnails* loader : std::exchange(FLoaders, {})) {
        loader->Cancel();
        loader->deleteLater();
    }
    FDeskFailures.clear();
}

void TLibraryView::WaitForDesk() {
    // A finished loader leaves the list while its last signals are delivered.
    while (!FLoaders.empty())
        FLoaders.front()->WaitDone();
}

void TLibraryView::PaintBox1Paint() {
    FDesk->update();
}

void TLibraryView::InvalidateDesk() {
    FLayerValid = false;
    FDesk->update();
}

void TLibraryView::DrawThumbnail(QPainter& painter, int row) const {
    const TTitleEntry& entry = FModel->Entry(row);
    if (entry.Thumbnail.isNull())
        return;
    painter.drawImage(toQRect(entry.Rect), entry.Thumbnail);
    drawProgress(painter, toQRect(entry.Rect), entry.Progress, FDesk->height());
}

// Every thumbnail shown, in list order, on the desk's background: thousands of them are drawn
// once, not on every paint. The selected one lies under its own framed copy.
void TLibraryView::DrawLayer(QSize size, qreal ratio, const QColor& background) {
    FDeskLayer = QImage(size * ratio, QImage::Format_ARGB32_Premultiplied);
    FDeskLayer.setDevicePixelRatio(ratio);
    FDeskLayer.fill(background);
    QPainter layer(&FDeskLayer);
    for (const int row : ShownRows())
        DrawThumbnail(layer, row);
    FLayerValid = true;
}

void TLibraryView::DrawDesk(QWidget& desk) {
    seedFromClock();
    const QColor background = desk.palette().color(QPalette::Window);
    const qreal ratio = desk.devicePixelRatioF();
    if (!FLayerValid || FDeskLayer.size() != desk.size() * ratio)
        DrawLayer(desk.size(), ratio, background);
    QPainter canvas(&desk);
    canvas.drawImage(0, 0, FDeskLayer);

    const int selected = SelectedTitle();
    if (selected < 0)
        return;
    const TTitleEntry& entry = FModel->Entry(selected);
    const QRect rect = toQRect(entry.Rect);
    canvas.setPen(QPen(Qt::red, kFrameWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    canvas.setBrush(background);
    canvas.drawRect(rect);
    if (!entry.Thumbnail.isNull())
        canvas.drawImage(rect, entry.Thumbnail);
    drawProgress(canvas, rect, entry.Progress, desk.height());
}

void TLibraryView::ListBox1DragDrop(const QPoint& pos) {
    const int source = SelectedTitle();
    if (source < 0)
        return;
    // A drop below the last item, or off the items (border, scroll bar), means the last place
    // shown; under a filter the title lands beside the shown title, wherever the hidden ones are.
    const QModelIndex under = FList->indexAt(pos);
    const QModelIndex shown = under.isValid() ? under : FFilter->index(FFilter->rowCount() - 1, 0);
    FModel->Move(source, FFilter->mapToSource(shown).row());
    ClearTitleSelection();
    PaintBox1Paint();
}

void TLibraryView::DeleteExecute() {
    const int selected = SelectedTitle();
    if (selected < 0)
        return;
    const QString title = FModel->Entry(selected).Title;
    FStore.DeleteTitle(title);
    TThumbnailCache::RemoveTitle(title);
    FModel->Remove(selected);
    ClearTitleSelection();
    PaintBox1Paint();
}
