// The library page: the title list ListBox1 and the desk PaintBox1 over one model of titles, the
// list's context menu, reordering by drag and drop, deletion and the desk thumbnails.
#pragma once

#include "reader/Thumbnails.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class TDataModule4;
class TDeskThumbnails;
class TTitleList;
class TDesk;
class TTitleListModel;
struct TDeskRow;
struct TDeskThumbnail;

class TLibraryView : public QWidget {
    Q_OBJECT
public:
    // The view lists the titles of the store it is given, which outlives it.
    explicit TLibraryView(TDataModule4& store, QWidget* parent = nullptr);
    ~TLibraryView() override;

    TTitleListModel& Model() const { return *FModel; }

    // The shell's Delete action: the context menu's item, acting on the selected title.
    void SetDeleteAction(QAction* action);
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
    // Row of the selected title; -1 when none is selected.
    int SelectedTitle() const;
    // Text of the selected title; empty when none is selected.
    QString SelectedTitleText() const;
    void SelectTitle(int row);
    void ClearTitleSelection();
    // Draws the desk anew.
    void PaintBox1Paint();
    // Blocks until every thumbnail made in the background is placed.
    void WaitForDesk();

    // Handlers of the list, reachable for drops the tests make.
    void ListBox1DragDrop(const QPoint& pos);
    void DeleteExecute();

signals:
    // Enter or a double click on the list: open the selected title.
    void OpenRequested();

private:
    friend class TDesk;
    void DrawDesk(QWidget& desk);
    TThumbRect PlaceFor(QSize page);
    void LoadThumbnails(std::vector<TDeskRow> rows);
    // True while a start-up password is set: no thumbnail then goes to a file.
    bool BehindPassword() const;
    void PlaceThumbnail(const TDeskThumbnail& thumbnail);
    void LoaderFinished(TDeskThumbnails* loader);
    void StopLoaders();

    TDataModule4& FStore;
    TTitleListModel* FModel;
    TTitleList* FList;
    TDesk* FDesk;
    QMenu* FPopupMenu;
    // Jobs making thumbnails: the first fill's, and one per title added since.
    std::vector<TDeskThumbnails*> FLoaders;
    QStringList FDeskFailures;
    int FSearchStart = 0;
};
