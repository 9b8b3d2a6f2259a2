// Finding titles by a typed text: the folded form both are compared in, and the filter that
// shows only the titles of the list containing the text. No widgets.
#pragma once

#include <QSortFilterProxyModel>
#include <QString>

// Text as a search compares it: compatibility forms (full-width Latin, half-width kana, ligatures)
// become their usual ones and letter case goes.
QString foldForSearch(const QString& text);

// True when the folded title contains the folded typed text; an empty text is in every title.
bool titleContains(const QString& title, const QString& typed);

// The titles of a TTitleListModel that contain the filter text, in the list's order. Rows of the
// list are never changed by the filter: a title hidden and shown again keeps its place and
// thumbnail.
class TTitleFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void SetText(const QString& typed);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString FNeedle;
};
