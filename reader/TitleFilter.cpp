// Finding titles by a typed text.
#include "reader/TitleFilter.h"

#include "reader/TitleListModel.h"

QString foldForSearch(const QString& text) {
    // Folding may leave a decomposed letter (a capital with a mark folds to letter + mark): the
    // second normalisation composes it again, so both sides end in the same form.
    return text.normalized(QString::NormalizationForm_KC)
        .toCaseFolded()
        .normalized(QString::NormalizationForm_KC);
}

bool titleContains(const QString& title, const QString& typed) {
    return foldForSearch(title).contains(foldForSearch(typed));
}

void TTitleFilterModel::SetText(const QString& typed) {
    const QString needle = foldForSearch(typed);
    if (needle == FNeedle)
        return;
    FNeedle = needle;
    // One layout change for the whole list: removing the hidden ranges one by one costs far more
    // when the matches are scattered over thousands of titles.
    invalidate();
}

bool TTitleFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (FNeedle.isEmpty() || sourceParent.isValid())
        return true;
    const auto* titles = static_cast<const TTitleListModel*>(sourceModel());
    return titles->Entry(sourceRow).SearchKey.contains(FNeedle);
}
