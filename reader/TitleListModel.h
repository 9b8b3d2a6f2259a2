// The list of titles the library shows: every title with its first row, its desk thumbnail (or
// why there is none) and the thumbnail's place on the desk. No widgets.
#pragma once

#include "reader/DeskThumbnails.h"
#include "reader/Thumbnails.h"
#include "store/PageStore.h"
#include "store/ReadingState.h"

#include <QAbstractListModel>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

enum class TThumbnailState { Pending, Ready, Broken };

struct TTitleEntry {
    QString Title;
    // The title as the filter compares it, folded once when listed.
    QString SearchKey;
    qint32 FirstRowId = 0;
    QSize FirstPage;
    TThumbnailState State = TThumbnailState::Pending;
    QString Error;
    QImage Thumbnail;
    TThumbRect Rect;
    // How far the title was read; nothing read yet when never opened.
    TReadingProgress Progress;
};

class TTitleListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum TRole {
        FirstRowIdRole = Qt::UserRole,
        FirstPageSizeRole,
        StateRole,
        ErrorRole,
        ThumbnailRole,
        // The only role that can be set: a thumbnail's place on the desk.
        RectRole,
        // How far the title was read, 0 to 1.
        ProgressRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const TTitleEntry& Entry(int row) const { return FEntries.at(size_t(row)); }
    QStringList Titles() const;

    // Lists every row of the desk query in its order, thumbnails pending.
    void Reset(const std::vector<TDeskRow>& rows);
    // Appends the rows whose title is not listed yet (letter case ignored, also among the rows
    // themselves), thumbnails pending; returns the rows appended.
    std::vector<TDeskRow> AppendNew(const std::vector<TDeskRow>& rows);
    // Moves a title with everything it carries; the titles between shift by one place.
    void Move(int from, int to);
    void Remove(int row);
    // Row of a listed title, letter case ignored; -1 when not listed.
    int Find(const QString& title) const;
    // Row still waiting for the thumbnail of this desk row, searched from start on and around;
    // -1 when none waits (the title was deleted or listed anew meanwhile).
    int FindPending(qint32 id, const QString& title, int start) const;
    // Gives the title (exact text) how far it was read; false when it is not listed.
    bool SetProgress(const QString& title, const TReadingProgress& progress);
    // The same for every remembered title.
    void SetProgress(const std::vector<TTitleProgress>& titles);
    // Gives a pending row its thumbnail (or its error) and its place.
    void SetThumbnail(int row, const TDeskThumbnail& thumbnail, const TThumbRect& rect);

private:
    void Changed(int row);
    std::vector<TTitleEntry> FEntries;
};
