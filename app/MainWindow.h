// The main window TForm1: menus, pages, slider, status bar, and the state shared by the import
// and the reader. Its member functions live in app/ (window, settings), import/ and reader/.
#pragma once

#include "app/Sheets.h"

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
class QStatusBar;
class QTabWidget;
class QToolBar;
class QToolButton;
class QMenuBar;
class TReaderView;
class TPreferences;
class TSettingsPage;
class TDataModule4;
class TLibraryView;
class TImportAction;
class TLibraryCommands;
class TCommandsOff;
class TFullScreen;

class TForm1 : public QMainWindow, public TSheets {
    Q_OBJECT
public:
    // The window works on the store it is given, which outlives it.
    explicit TForm1(TDataModule4& store, QWidget* parent = nullptr);
    ~TForm1() override;

    // --- window (app/MainWindow.cpp) ---
    void FormCreate();
    void FormDestroy();
    void Action3Execute();
    void PageControl1MouseEnter();
    void Memo1MouseUp(QMouseEvent* event);
    // Switches pages; the only way the active page changes.
    void SetActivePage(int index);
    int ActivePage() const;
    // The reading page that matches the open title's view: the single page or the spread page.
    void ReturnFromHelp();
    // Files handed over by a later start: the window comes to the front and takes each as a drop.
    void TakeHandedFiles(const QStringList& files);
    QString StatusText(int panel) const;
    void SetStatusText(int panel, const QString& text);

    // --- settings page and about box (app/Settings.cpp) ---
    void Action1Execute();
    void versionExecute();

    // --- reader: the view and the shell's part in it ---
    TReaderView& Reader() const { return *FReader; }
    // Opens the selected title through the loading window; where it was left when "Open titles
    // where I stopped" is checked.
    void ListBox1DblClick();
    // "Continue reading": opens the selected title at its remembered screen.
    void ContinueReadingExecute();
    // "Shift spread by one page".
    void ShiftSpreadExecute();
    void BackExecute();
    void doubleScreenExecute();
    void ReversePageExecute();
    void Action2Execute();

    // --- controls ---
    QMenuBar* ActionMainMenuBar1 = nullptr;
    QAction* Open = nullptr;
    QAction* ImportFolder = nullptr;
    QAction* Action3 = nullptr;
    QAction* Back = nullptr;
    QAction* doubleScreen = nullptr;
    QAction* ReversePage = nullptr;
    QAction* Delete = nullptr;
    QAction* Action1 = nullptr;
    QAction* Action2 = nullptr;
    QAction* version = nullptr;
    // The reading view's fit, zoom and full screen, and the list of the reader's keys.
    QAction* FitPage = nullptr;
    QAction* FitWidth = nullptr;
    QAction* FitHeight = nullptr;
    QAction* ZoomIn = nullptr;
    QAction* ZoomOut = nullptr;
    QAction* FullScreen = nullptr;
    QAction* KeysHelp = nullptr;
    QAction* ContinueReading = nullptr;
    QAction* ShiftSpread = nullptr;

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet4 = nullptr;
    // The settings page, TabSheet5.
    TSettingsPage* Settings = nullptr;

    // The library page: title list and desk.
    TLibraryView* LibraryView = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

    QToolBar* ToolBar2 = nullptr;
    QToolButton* ToolButton5 = nullptr;
    QToolButton* ToolButton7 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    std::array<QLabel*, 4> StatusPanels{};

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
    // --- app/ReaderCommands.cpp ---
    // The "&View" menu before `setting`, and the key list in `help`.
    void CreateViewMenu(QMenu* setting, QMenu* help);
    void CreateFullScreen();
    void SetViewCommandsEnabled(bool enabled);
    void ShowKeysHelp();
    // Shortcuts reach only an active window; a key that comes anyway runs its command here.
    bool TriggerByKey(const QKeyEvent* event);
    TFullScreen* FFullScreen = nullptr;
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
    void CreateReader();
    void OpenTitle(bool resume);
    // Owned here, not by Qt: its input filters read the reading pages, so it must go before the
    // child widgets, whose destruction still sends events.
    std::unique_ptr<TReaderView> FReader;
    std::unique_ptr<TPreferences> FPreferences;
    TDataModule4& FStore;
    // Imports through the Open action and drops; owned by Qt as a child of this window.
    TImportAction* Import = nullptr;
    // Export, backup and check; owned by Qt as a child of this window.
    TLibraryCommands* LibraryCommands = nullptr;
    // The commands that are off while an import runs.
    std::unique_ptr<TCommandsOff> ImportCommandsOff;
};

// The main window; created by start-up, lives until the program ends.
extern TForm1* Form1;
