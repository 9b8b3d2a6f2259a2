// The list of titles with their desk thumbnails.
#include "reader/TitleListModel.h"

#include "reader/TitleFilter.h"

#include <QSet>

namespace {
// Folds the title once here, so the filter compares its already folded text against each entry's
// SearchKey without folding every title again; State keeps its Pending default, which FindPending
// looks for.
TTitleEntry pendingEntry(const TDeskRow& row) {
    TTitleEntry entry;
    entry.Title = row.TITLE;
    entry.SearchKey = foldForSearch(row.TITLE);
    entry.FirstRowId = row.ID;
    return entry;
}
} // namespace

int TTitleListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(FEntries.size());
}

QVariant TTitleListModel::data(const QModelIndex& index, int role) const {
    // A row past the end gets an empty value instead of reaching Entry, whose at() would throw.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TTitleEntry& entry = Entry(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return entry.Title;
    case FirstRowIdRole:
        return entry.FirstRowId;
    case FirstPageSizeRole:
        return entry.FirstPage;
    case StateRole:
        return int(entry.State);
    case ErrorRole:
        return entry.Error;
    case ThumbnailRole:
        return entry.Thumbnail;
    case RectRole:
        return QVariant::fromValue(entry.Rect);
    case ProgressRole:
        return entry.Progress.Fraction();
    default:
        return {};
    }
}

// Any role other than RectRole, or a value not convertible to TThumbRect, changes nothing and
// returns false.
bool TTitleListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != RectRole || !value.canConvert<TThumbRect>())
        return false;
    FEntries[size_t(index.row())].Rect = value.value<TThumbRect>();
    Changed(index.row());
    return true;
}

// The invalid index is the list's root, so drops land between or after rows; the rows themselves
// can be dragged but are never drop targets.
Qt::ItemFlags TTitleListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList TTitleListModel::Titles() const {
    QStringList titles;
    titles.reserve(rowCount());
    for (const TTitleEntry& entry : FEntries)
        titles << entry.Title;
    return titles;
}

// Every thumbnail, place and progress is dropped with the old entries; views get one reset instead
// of per-row signals.
void TTitleListModel::Reset(const std::vector<TDeskRow>& rows) {
    beginResetModel();
    FEntries.clear();
    FEntries.reserve(rows.size());
    for (const TDeskRow& row : rows)
        FEntries.push_back(pendingEntry(row));
    endResetModel();
}

// Example: listed "Foo", rows "foo", "Bar", "BAR": "foo" is skipped as listed, "Bar" is added and
// its key inserted, so "BAR" is skipped too; only "Bar" is returned.
std::vector<TDeskRow> TTitleListModel::AppendNew(const std::vector<TDeskRow>& rows) {
    // Case folding is what a case-insensitive comparison of two titles does.
    QSet<QString> listed;
    for (const TTitleEntry& entry : FEntries)
        listed.insert(entry.Title.toCaseFolded());
    std::vector<TDeskRow> added;
    for (const TDeskRow& row : rows) {
        const QString key = row.TITLE.toCaseFolded();
        if (listed.contains(key))
            continue;
        listed.insert(key);
        added.push_back(row);
    }
    // beginInsertRows with last below first would announce an empty range, so nothing is signalled
    // when nothing is new.
    if (added.empty())
        return added;
    beginInsertRows({}, rowCount(), rowCount() + int(added.size()) - 1);
    for (const TDeskRow& row : added)
        FEntries.push_back(pendingEntry(row));
    endInsertRows();
    return added;
}

void TTitleListModel::Move(int from, int to) {
    if (from == to || from < 0 || to < 0 || from >= rowCount() || to >= rowCount())
        return;
    // Qt counts the destination before the move: moving down lands in front of to + 1.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    TTitleEntry entry = std::move(FEntries[size_t(from)]);
    FEntries.erase(FEntries.begin() + from);
    // Example: A,B,C,D with from 1, to 3: Qt is given destination 4, the erase leaves A,C,D, and
    // inserting at 3 gives A,C,D,B.
    FEntries.insert(FEntries.begin() + to, std::move(entry));
    endMoveRows();
}

void TTitleListModel::Remove(int row) {
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows({}, row, row);
    FEntries.erase(FEntries.begin() + row);
    endRemoveRows();
}

int TTitleListModel::Find(const QString& title) const {
    for (int i = 0; i < rowCount(); ++i) {
        if (FEntries[size_t(i)].Title.compare(title, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TTitleListModel::FindPending(qint32 id, const QString& title, int start) const {
    const int count = rowCount();
    for (int step = 0; step < count; ++step) {
        // A negative start counts as 0 and a start past the end wraps by the modulo; with no rows
        // the loop never runs, so there is no division by zero.
        const int row = (std::max(start, 0) + step) % count;
        const TTitleEntry& entry = FEntries[size_t(row)];
        if (entry.State == TThumbnailState::Pending && entry.FirstRowId == id &&
            entry.Title == title)
            return row;
    }
    return -1;
}

void TTitleListModel::SetThumbnail(int row, const TDeskThumbnail& thumbnail,
                                   const TThumbRect& rect) {
    // at() throws for a row out of range instead of writing past the end.
    TTitleEntry& entry = FEntries.at(size_t(row));
    entry.FirstPage = thumbnail.Page;
    entry.Rect = rect;
    entry.Error = thumbnail.Error;
    // A broken entry keeps the page size and its error, but no image.
    entry.Thumbnail = thumbnail.Error.isEmpty() ? thumbnail.Thumbnail : QImage();
    entry.State = thumbnail.Error.isEmpty() ? TThumbnailState::Ready : TThumbnailState::Broken;
    Changed(row);
}

void TTitleListModel::Changed(int row) {
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed);
}

bool TTitleListModel::SetProgress(const QString& title, const TReadingProgress& progress) {
    for (size_t row = 0; row < FEntries.size(); ++row) {
        // Unlike Find, letter case counts here, and only the first entry with that exact title is
        // updated.
        if (FEntries[row].Title == title) {
            FEntries[row].Progress = progress;
            Changed(int(row));
            return true;
        }
    }
    return false;
}

void TTitleListModel::SetProgress(const std::vector<TTitleProgress>& titles) {
    for (const TTitleProgress& title : titles)
        SetProgress(title.Title, title.Progress);
}
