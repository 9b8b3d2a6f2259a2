// The main window TForm1: menus, pages, slider, status bar, and the state shared by the import
// and the reader. Its member functions live in app/ (window, settings), import/ and reader/.
#pragma once

#include "app/Widgets.h"
#include "reader/PageLayout.h"

#include <QMainWindow>
#include <QPoint>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QListWidgetItem;
class QMenuBar;
class TReaderInput;
class TPageCache;
class TDeskThumbnails;
struct TDeskThumbnail;
class TImportAction;
class TCommandsOff;

// Thumbnail place of a title on the desk, in desk pixels; Right = Left + width.
struct TThumbRect {
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Right = 0;
    qint32 Bottom = 0;
    friend bool operator==(const TThumbRect&, const TThumbRect&) = default;
};
Q_DECLARE_METATYPE(TThumbRect)

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // Pages of PageControl1.
    enum TPage { pgLibrary = 0, pgSinglePage = 1, pgSpread = 2, pgHelp = 3, pgSettings = 4 };

    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // --- state shared by import and reader, in declaration order ---
    TPageState double_ = pgSingle; // "double" in the design; a C++ keyword
    bool reverse = false;
    bool dm = false;
    std::vector<TPageLayout> pageList;
    QPoint dp;
    bool hyousi = false;
    QString title;

    // The password the settings page compares with; start-up sets it from the store.
    QString currentPassword;

    // --- window (app/MainWindow.cpp) ---
    void FormCreate();
    void FormDestroy();
    void Action3Execute();
    void PageControl1MouseEnter();
    void Memo1MouseUp(QMouseEvent* event);
    // Switches pages; the only way the active page changes.
    void SetActivePage(int index);
    int ActivePage() const;
    // The reading page that matches double_: the single page or the spread page.
    void ReturnFromHelp();
    QString StatusText(int panel) const;
    void SetStatusText(int panel, const QString& text);

    // --- settings page and about box (app/Settings.cpp) ---
    void Action1Execute();
    void Button1Click();
    void CheckBox1Click();
    void versionExecute();

    // --- title list and desk (reader/TitleList.cpp) ---
    TThumbRect thumbnailRect(int width, int height) const;
    QImage loadFirstPage(const QString& title);
    void fillTitleList();
    void rebuildTitleList();
    void PaintBox1Paint();
    void ListBox1Click();
    bool ListBox1DragOver(const QPoint& pos);
    void ListBox1DragDrop(const QPoint& pos);
    bool ListBox1KeyDown(QKeyEvent* event);
    void DeleteExecute();
    // Appends a title with its thumbnail place to the list.
    void AddTitle(const QString& title, const TThumbRect& rect);
    // Index of a listed title, letter case ignored; -1 when not listed.
    int FindTitle(const QString& title) const;
    // Index of the selected title; -1 when none is selected.
    int SelectedTitle() const;
    void ClearTitleSelection();
    // Blocks until the desk's thumbnails made in the background are all placed.
    void WaitForDesk();

    // --- reader (reader/Reader.cpp) ---
    void ListBox1DblClick();
    void TrackBar1Change();
    void Action2Execute();
    void BackExecute();
    bool FormKeyDown(QKeyEvent* event);
    void Image1MoueDown(QMouseEvent* event);
    void Image1MouseMove(QMouseEvent* event);
    void Image1MouseUp(QMouseEvent* event);
    void Image1DblClick(QMouseEvent* event);
    // Slider index: the position, mirrored while "&Return" is checked.
    int SliderIndex() const;
    // Shows the current row of FDMemTable1 on the single page.
    void ShowSinglePage();
    // Decoded pages of the open title; made for the title in FDMemTable1, dropped by Back.
    std::unique_ptr<TPageCache> PageCache;
    TPageCache& TitlePages();
    // Positions in FDMemTable1 of the pages on a screen of the current view.
    std::vector<int> ScreenPositions(int screen) const;
    // After a screen is shown, the next screens in reading direction and the one behind are
    // decoded on workers.
    void ReadAhead(int screen);
    int ReadDirection = 1;
    int LastScreen = 0;
    // The picture pressed last: a double click acts on its zone.
    TImage* PressedImage = nullptr;
    // What a press on a page does in every view: the right button opens help, the left one
    // turns in a side zone. True for a left press in the middle zone, which each view handles.
    bool PagePressInMiddle(QMouseEvent* event, TCursorNumber zone);

    // --- spreads (reader/Spreads.cpp) ---
    void doubleScreenExecute();
    void ReversePageExecute();
    void TabSheet3Resize(QObject* sender);
    void TabSheet3MouseMove(QObject* sender, const QPoint& pos);
    void Image2MouseDown(QObject* sender, QMouseEvent* event);
    void Image2MouseMove(TImage* sender, QMouseEvent* event);
    // The spread branch of the display routine.
    void ShowSpreadScreen();
    // Zone cursor last given to TabSheet3, which has no cursor number of its own.
    TCursorNumber TabSheet3Cursor = TCursorNumber::Default;

    // --- automatic page turning (reader/PageTurn.cpp) ---
    void UpDown1Click();
    void togglePageTurn();
    void Timer1Timer();
    // Timer1's on/off state. A QTimer with interval 0 would fire without pause, so a timer
    // switched on with interval 0 is only marked on here and never ticks.
    bool Timer1Enabled() const { return FTimer1Enabled; }
    void SetTimer1Enabled(bool enabled);
    bool FTimer1Enabled = false;

    // --- controls ---
    QMenuBar* ActionMainMenuBar1 = nullptr;
    QAction* Open = nullptr;
    QAction* Action3 = nullptr;
    QAction* Back = nullptr;
    QAction* doubleScreen = nullptr;
    QAction* ReversePage = nullptr;
    QAction* Delete = nullptr;
    QAction* Action1 = nullptr;
    QAction* Action2 = nullptr;
    QAction* version = nullptr;

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QWidget* TabSheet3 = nullptr;
    QWidget* TabSheet4 = nullptr;
    QWidget* TabSheet5 = nullptr;

    TListBox* ListBox1 = nullptr;
    TPaintBox* PaintBox1 = nullptr;
    TImage* Image1 = nullptr;
    TImage* Image2 = nullptr;
    TImage* Image3 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

    QWidget* Panel2 = nullptr;
    QSlider* TrackBar1 = nullptr;
    QToolBar* ToolBar2 = nullptr;
    QToolButton* ToolButton5 = nullptr;
    QToolButton* ToolButton7 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    std::array<QLabel*, 4> StatusPanels{};
    QMenu* PopupMenu1 = nullptr;
    QAction* D1 = nullptr;
    QTimer* Timer1 = nullptr;

    // settings page
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Edit3 = nullptr;
    TUpDown* UpDown1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreatePages();
    void CreateLibraryPage();
    void CreateReaderPages();
    void CreateHelpPage();
    void CreateSettingsPage();
    void CreateBottomBars();
    // The Open flow and its progress panel, wired to the title list and desk.
    QWidget* CreateImport();
    void LoadCursors();
    void RemoveScratchFolder();
    // Adds the store's missing indexes behind the busy cursor and a status-bar note.
    void IndexLibrary();
    // Qt's stack that holds the five pages inside PageControl1.
    QWidget* SheetArea() const;
    // Follows the pointer over the page control, its tab strip and its pages; runs
    // PageControl1MouseEnter when the pointer comes onto the page control itself.
    void TrackPageControlPointer(QWidget* watched, QEvent* event);
    bool FPointerOnPageControl = false;
    // Routes input on the reading pages; the window's own filter leaves those to it.
    // Owned here, not by Qt: the filter reads this window, so it must go before the child
    // widgets, whose destruction still sends events.
    std::unique_ptr<TReaderInput> ReaderInput;
    void AppendDeskRows(bool skipListed, bool inBackground);
    void PlaceThumbnail(const TDeskThumbnail& thumbnail);
    void ReportDeskFailures();
    // Makes the thumbnails of the titles listed at start-up; gone once they are all in.
    TDeskThumbnails* DeskLoader = nullptr;
    QStringList DeskFailures;
    int DeskSearchStart = 0;
    // Imports through the Open action and drops; owned by Qt as a child of this window.
    TImportAction* Import = nullptr;
    // The commands that are off while an import runs.
    std::unique_ptr<TCommandsOff> ImportCommandsOff;
    QImage DeskThumbnail(QListWidgetItem* item);
};

// The main window; created by start-up, lives until the program ends.
extern TForm1* Form1;
