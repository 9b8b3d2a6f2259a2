// The library page: the title list ListBox1 and the desk PaintBox1 over one model of titles, the
// filter field above the list, the list's context menu, reordering by drag and drop, deletion and
// the desk thumbnails.
#pragma once

#include "reader/Thumbnails.h"

#include <QImage>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QLineEdit;
class QMenu;
class QPainter;
class QTimer;
class TDataModule4;
class TDeskThumbnails;
class TTitleList;
class TDesk;
class TTitleFilterModel;
class TTitleListModel;
struct TDeskRow;
struct TDeskThumbnail;
struct TReadingProgress;

class TLibraryView : public QWidget {
    Q_OBJECT
public:
    // The view lists the titles of the store it is given, which outlives it.
    explicit TLibraryView(TDataModule4& store, QWidget* parent = nullptr);
    ~TLibraryView() override;

    TTitleListModel& Model() const { return *FModel; }

    // The shell's Delete action: the context menu's item, acting on the selected title.
    void SetDeleteAction(QAction* action);
    // A command of the shell acting on the selected title, put at the top of the context menu.
    void AddContextAction(QAction* action);
    // The desk shows how far the title (exact text) was read.
    void SetProgress(const QString& title, const TReadingProgress& progress);
    // Another item of the context menu, acting on the selected title.
    void AddTitleAction(QAction* action);

    // Fills the empty list from the store; thumbnails come in the background.
    void fillTitleList();
    // Lists every title of the store anew, thumbnails at new places, and waits for them.
    void rebuildTitleList();
    // Appends a title just written to the store; its thumbnail comes as the others do.
    void AddTitle(const QString& title);
    // Row of a listed title, letter case ignored; -1 when not listed.
    int FindTitle(const QString& title) const;
    // Row of the selected title in the model; -1 when none is selected or the filter hides it.
    int SelectedTitle() const;
    // Text of the selected title; empty when none is selected.
    QString SelectedTitleText() const;
    // Selects the title of a model row; one the filter hides is selected once it is shown again.
    void SelectTitle(int row);
    void ClearTitleSelection();
    // Draws the desk anew.
    void PaintBox1Paint();
    // Blocks until every thumbnail made in the background is placed.
    void WaitForDesk();

    // The list and the desk show only the titles containing the text (letter case and
    // full-width/half-width forms ignored); an empty text shows every title.
    void FilterTitles(const QString& text);

    // Handlers of the list, reachable for drops the tests make.
    void ListBox1DragDrop(const QPoint& pos);
    void DeleteExecute();

signals:
    // Enter or a double click on the list: open the selected title.
    void OpenRequested();

private:
    friend class TDesk;
    friend class TTitleList;
    friend class TFilterField;
    // Empties the filter field; false when it was empty already.
    bool ClearFilter();
    // Model rows the list shows, top to bottom.
    std::vector<int> ShownRows() const;
    void TakeSelection();
    void InvalidateDesk();
    void DrawThumbnail(QPainter& painter, int row) const;
    void DrawLayer(QSize size, qreal ratio, const QColor& background);
    void DrawDesk(QWidget& desk);
    TThumbRect PlaceFor(QSize page);
    void LoadThumbnails(std::vector<TDeskRow> rows);
    void LoadProgress();
    // True while a start-up password is set: no thumbnail then goes to a file.
    bool BehindPassword() const;
    void PlaceThumbnail(const TDeskThumbnail& thumbnail);
    void LoaderFinished(TDeskThumbnails* loader);
    void StopLoaders();

    TDataModule4& FStore;
    TTitleListModel* FModel;
    TTitleFilterModel* FFilter;
    QLineEdit* FFilterField;
    TTitleList* FList;
    TDesk* FDesk;
    QMenu* FPopupMenu;
    QTimer* FDeskRefresh;
    // The thumbnails shown, drawn once for many paints; invalid after any change but a new one.
    QImage FDeskLayer;
    bool FLayerValid = false;
    bool FPlacing = false;
    // Jobs making thumbnails: the first fill's, and one per title added since.
    std::vector<TDeskThumbnails*> FLoaders;
    QStringList FDeskFailures;
    int FSearchStart = 0;
    // The title the user chose last, kept while the filter hides it, so that emptying the filter
    // gives the selection back.
    QPersistentModelIndex FChosen;
    bool FFiltering = false;
};
