// The library page: title list and desk over the title model; reordering, deletion, thumbnails.
#include "reader/LibraryView.h"

#include "app/ErrorReport.h"
#include "reader/DeskThumbnails.h"
#include "reader/TitleListModel.h"
#include "store/PageStore.h"

#include <QAction>
#include <QDateTime>
#include <QDragMoveEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QPainter>

#include <utility>

namespace {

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
        QListView::keyPressEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        QListView::mouseDoubleClickEvent(event);
        emit FView.OpenRequested();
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
    , FList(new TTitleList(*this))
    , FDesk(new TDesk(*this))
    , FPopupMenu(new QMenu(this)) {
    setObjectName(QStringLiteral("LibraryView"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FList->setObjectName(QStringLiteral("ListBox1"));
    FList->setModel(FModel);
    FList->setFixedWidth(280);
    FList->setFont(segoeUi(20));
    FList->setStyleSheet(QStringLiteral("QListView::item { height: 28px; }"));
    FList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { PaintBox1Paint(); });
    connect(FList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { FPopupMenu->exec(FList->viewport()->mapToGlobal(pos)); });
    layout->addWidget(FList);

    FPopupMenu->setObjectName(QStringLiteral("PopupMenu1"));
    FDesk->setObjectName(QStringLiteral("PaintBox1"));
    layout->addWidget(FDesk, 1);
}

TLibraryView::~TLibraryView() {
    StopLoaders();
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
    return selected.isEmpty() ? -1 : selected.first().row();
}

QString TLibraryView::SelectedTitleText() const {
    const int selected = SelectedTitle();
    return selected < 0 ? QString() : FModel->Entry(selected).Title;
}

void TLibraryView::SelectTitle(int row) {
    FList->setCurrentIndex(FModel->index(row));
}

void TLibraryView::ClearTitleSelection() {
    FList->clearSelection();
    FList->setCurrentIndex({});
}

void TLibraryView::fillTitleList() {
    FStore.OpenDeskQuery();
    LoadThumbnails(FModel->AppendNew(FStore.DeskRows()));
}

void TLibraryView::rebuildTitleList() {
    StopLoaders();
    FStore.OpenDeskQuery();
    const std::vector<TDeskRow>& rows = FStore.DeskRows();
    FModel->Reset(rows);
    LoadThumbnails(rows);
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
        FDesk->update();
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
    FModel->SetThumbnail(row, thumbnail, PlaceFor(thumbnail.Page));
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

void TLibraryView::DrawDesk(QWidget& desk) {
    seedFromClock();
    QPainter canvas(&desk);
    const QColor background = desk.palette().color(QPalette::Window);
    canvas.fillRect(desk.rect(), background);

    const int selected = SelectedTitle();
    for (int i = 0; i < FModel->rowCount(); ++i) {
        const TTitleEntry& entry = FModel->Entry(i);
        if (i != selected && !entry.Thumbnail.isNull())
            canvas.drawImage(toQRect(entry.Rect), entry.Thumbnail);
    }
    if (selected < 0)
        return;
    const TTitleEntry& entry = FModel->Entry(selected);
    const QRect rect = toQRect(entry.Rect);
    canvas.setPen(QPen(Qt::red, kFrameWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    canvas.setBrush(background);
    canvas.drawRect(rect);
    if (!entry.Thumbnail.isNull())
        canvas.drawImage(rect, entry.Thumbnail);
}

void TLibraryView::ListBox1DragDrop(const QPoint& pos) {
    const int source = SelectedTitle();
    if (source < 0)
        return;
    // A drop below the last item, or off the items (border, scroll bar), means the last place.
    const QModelIndex under = FList->indexAt(pos);
    const int target = under.isValid() ? under.row() : FModel->rowCount() - 1;
    FModel->Move(source, target);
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
