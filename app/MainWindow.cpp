// The main window: layout, creation and destruction, page switching, help page and Quit.
#include "app/MainWindow.h"

#include "app/BusyCursor.h"
#include "app/CommandsOff.h"
#include "app/ErrorReport.h"
#include "app/Preferences.h"
#include "app/SettingsPage.h"
#include "export/LibraryCommands.h"
#include "import/ImportAction.h"
#include "import/ImportController.h"
#include "import/ImportPanel.h"
#include "import/ScratchFolder.h"
#include "reader/LibraryView.h"
#include "reader/LoadingWindow.h"
#include "reader/PagePicture.h"
#include "reader/ReaderView.h"
#include "store/PageStore.h"

#include "gs/GS_Converter.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/CursorFile.h"

// Global pointer to the main window. It is null until it is assigned; main() shows it once StartUp
// succeeds.
TForm1* Form1 = nullptr;

namespace {

const QColor kSkyBlue(166, 202, 240);
// Shown in the status bar by IndexLibrary while indexes are built for a library too large for
// quiet indexing.
const QString kIndexingNote = QStringLiteral("Preparing the library for quick opening...");
// Up to this size a file without indexes gets them at once, unnoticed.
constexpr qint64 kQuietIndexingBytes = qint64(64) << 20;

// The size is set in pixels rather than points.
QFont segoeUi(int pixelSize) {
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(pixelSize);
    return font;
}

// Connects a signal to a handler that runs through the standard error report.
template <typename Sender, typename Signal, typename Handler>
void on(Sender* sender, Signal signal, QObject* context, Handler handler) {
    // The handler is copied into the lambda, which takes no arguments, so the signal's arguments
    // are dropped. Any std::exception it throws goes to ShowErrorReport instead of the event loop.
    // The connection ends when context is destroyed.
    QObject::connect(sender, signal, context, [handler] { Guarded(handler); });
}

// An empty widget of fixed width, used in the toolbar to put the buttons at fixed x offsets.
QWidget* fixedSeparator(int width, QWidget* parent) {
    auto* separator = new QWidget(parent);
    separator->setFixedWidth(width);
    return separator;
}

} // namespace

// The order of these calls matters. CreateActions builds LibraryCommands, whose actions
// CreateMenus adds. CreatePages builds the reader and the central column that CreateBottomBars
// appends to. FormCreate runs through Guarded, so a failure there is reported and the window is
// still built.
TForm1::TForm1(TDataModule4& store, QWidget* parent)
    : QMainWindow(parent)
    , FPreferences(std::make_unique<TPreferences>())
    , FStore(store) {
    setWindowTitle(QStringLiteral("Kivaro"));
    move(381, 305);
    resize(873, 588);
    setFont(segoeUi(12));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kSkyBlue);
    setPalette(palette);
    setAutoFillBackground(true);
    setAcceptDrops(true);

    CreateActions();
    CreateMenus();
    CreatePages();
    CreateBottomBars();
    CreateFullScreen();
    // Thumbnail places depend on the desk's size: lay the hidden window out at its design size.
    layout()->activate();
    TabSheet1->layout()->activate();
    Guarded([this] { FormCreate(); });
}

// The reader is destroyed in the body, before the base destructor deletes the child widgets, so
// the tabs and widgets it was given still exist while it goes.
TForm1::~TForm1() {
    FReader.reset();
    FormDestroy();
}

void TForm1::CreateActions() {
    // Creates an action owned by the window, with the given checkable and enabled state.
    const auto action = [this](const QString& caption, bool checkable, bool enabled) {
        auto* created = new QAction(caption, this);
        created->setCheckable(checkable);
        created->setEnabled(enabled);
        return created;
    };
    Open = action(QStringLiteral("&Open"), false, true);
    ImportFolder = action(QStringLiteral("Import folder…"), false, true);
    Action3 = action(QStringLiteral("&Quit"), true, true);
    Back = action(QStringLiteral("&Back"), false, true);
    // Double and Reverse start disabled. OpenTitle enables them, and BackExecute disables Reverse
    // again but leaves Double enabled.
    doubleScreen = action(QStringLiteral("&Double"), true, false);
    ReversePage = action(QStringLiteral("&Reverse"), true, false);
    Delete = action(QStringLiteral("削除(&D)"), false, true);
    Action1 = action(QStringLiteral("Password"), false, true);
    Action2 = action(QStringLiteral("Return"), true, true);
    version = action(QStringLiteral("version"), false, true);
    ContinueReading = action(QStringLiteral("Continue reading"), false, true);
    // Ctrl+Return is the window-level shortcut for continuing a title.
    ContinueReading->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    // Enabled with a title open only: the key S stays the title list's own otherwise.
    ShiftSpread = action(QStringLiteral("Shift spread by one page"), false, false);
    ShiftSpread->setShortcut(QKeySequence(Qt::Key_S));

    on(Open, &QAction::triggered, this, [this] { Import->OpenExecute(); });
    on(ImportFolder, &QAction::triggered, this, [this] { Import->ImportFolderExecute(); });
    on(Action3, &QAction::triggered, this, [this] { Action3Execute(); });
    on(Back, &QAction::triggered, this, [this] { BackExecute(); });
    on(doubleScreen, &QAction::triggered, this, [this] { doubleScreenExecute(); });
    // The check marks hold for every title, whoever sets them.
    connect(doubleScreen, &QAction::toggled, this,
            [this](bool checked) { FReader->SetSpreadsChecked(checked); });
    // toggled also fires when the check state is set from code. For a user trigger, Qt changes the
    // check state before emitting triggered, so SetMirror runs before Action2Execute.
    connect(Action2, &QAction::toggled, this,
            [this](bool checked) { FReader->SetMirror(checked); });
    on(ReversePage, &QAction::triggered, this, [this] { ReversePageExecute(); });
    on(Action1, &QAction::triggered, this, [this] { Action1Execute(); });
    on(Action2, &QAction::triggered, this, [this] { Action2Execute(); });
    on(version, &QAction::triggered, this, [this] { versionExecute(); });
    on(ContinueReading, &QAction::triggered, this, [this] { ContinueReadingExecute(); });
    on(ShiftSpread, &QAction::triggered, this, [this] { ShiftSpreadExecute(); });

    // Through these hooks the library commands read the selected title and put a note in the
    // status bar for 10000 ms, without reaching into the window.
    TLibraryCommands::THooks hooks;
    hooks.SelectedTitle = [this] { return LibraryView->SelectedTitleText(); };
    hooks.ShowNote = [this](const QString& text) { StatusBar1->showMessage(text, 10000); };
    // Must exist before CreateMenus, which adds its BackupLibrary and CheckLibrary actions.
    LibraryCommands = new TLibraryCommands(FStore.FileName(), std::move(hooks), this);
}

void TForm1::CreateMenus() {
    ActionMainMenuBar1 = new QMenuBar(this);
    ActionMainMenuBar1->setFixedHeight(25);
    ActionMainMenuBar1->setFont(segoeUi(12));
    ActionMainMenuBar1->setStyleSheet(QStringLiteral(
        "QMenuBar { color: black; spacing: 0px; }"
        "QMenuBar::item:selected, QMenuBar::item:pressed { background: white; color: black; }"
        "QMenu { color: black; }"
        "QMenu::item:selected { background: white; color: black; }"
        "QMenu::item:disabled { color: rgb(159, 159, 159); }"));
    setMenuBar(ActionMainMenuBar1);

    QMenu* files = ActionMainMenuBar1->addMenu(QStringLiteral("&Files"));
    files->addAction(Open);
    files->addAction(ImportFolder);
    files->addAction(ContinueReading);
    files->addAction(LibraryCommands->BackupLibrary);
    files->addSeparator();
    files->addAction(Action3);

    QMenu* edit = ActionMainMenuBar1->addMenu(QStringLiteral("&Edit"));
    // The menu item reads "D&ouble" while the action's own caption is "&Double".
    auto* doubleItem = edit->addAction(QStringLiteral("D&ouble"));
    doubleItem->setCheckable(true);
    // The item is a separate action kept in step by hand. When doubleScreen changes, the item
    // copies its enabled and checked state. Clicking the item triggers doubleScreen, and the
    // change that follows corrects the item's own check mark.
    doubleItem->setEnabled(doubleScreen->isEnabled());
    connect(doubleScreen, &QAction::changed, doubleItem, [this, doubleItem] {
        doubleItem->setEnabled(doubleScreen->isEnabled());
        doubleItem->setChecked(doubleScreen->isChecked());
    });
    connect(doubleItem, &QAction::triggered, doubleScreen, &QAction::trigger);
    // Inserted before the Double item, so Back comes first in the Edit menu.
    edit->insertAction(doubleItem, Back);
    edit->addAction(ReversePage);
    edit->addAction(ShiftSpread);

    QMenu* setting = ActionMainMenuBar1->addMenu(QStringLiteral("&Setting"));
    auto* passwordItem = setting->addAction(QStringLiteral("&Password"));
    connect(passwordItem, &QAction::triggered, Action1, &QAction::trigger);
    auto* returnItem = setting->addAction(QStringLiteral("&Return"));
    returnItem->setCheckable(true);
    // The Return item copies Action2's check mark whenever Action2 changes. Triggering the item
    // triggers Action2 in turn.
    connect(Action2, &QAction::changed, returnItem,
            [this, returnItem] { returnItem->setChecked(Action2->isChecked()); });
    connect(returnItem, &QAction::triggered, Action2, &QAction::trigger);

    QMenu* help = ActionMainMenuBar1->addMenu(QStringLiteral("&Help"));
    auto* versionItem = help->addAction(QStringLiteral("&version"));
    connect(versionItem, &QAction::triggered, version, &QAction::trigger);
    // CheckLibrary is appended after CreateViewMenu has run, so it follows anything that call adds
    // to Help.
    CreateViewMenu(setting, help);
    help->addAction(LibraryCommands->CheckLibrary);
}

// Builds a column whose top row holds the page control and, at its right, the import panel.
// CreateBottomBars later adds the slider panel and the toolbar below that row.
void TForm1::CreatePages() {
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    column->addLayout(row, 1);

    PageControl1 = new QTabWidget(central);
    PageControl1->setTabPosition(QTabWidget::East);
    PageControl1->setUsesScrollButtons(false);
    PageControl1->tabBar()->setFocusPolicy(Qt::NoFocus);
    // The tab bar, the page control and the sheet area all report to eventFilter. It uses them to
    // track the pointer and to refuse page switches made by the user.
    PageControl1->tabBar()->installEventFilter(this);
    PageControl1->installEventFilter(this);
    PageControl1->setMouseTracking(true);
    // The reader must exist before the tabs are added, because its single and spread pages become
    // tabs.
    CreateReader();
    TabSheet1 = new QWidget;
    TabSheet4 = new QWidget;
    CreateSettingsPage();
    // The tab order fixes each page's index. ActivePage, SetActivePage and the pg constants used
    // with them refer to positions in this order.
    int number = 1;
    for (QWidget* sheet : {TabSheet1, FReader->SinglePage(), FReader->SpreadPage(), TabSheet4,
                           static_cast<QWidget*>(Settings)})
        PageControl1->addTab(sheet, QStringLiteral("TabSheet%1").arg(number++));
    PageControl1->setCurrentIndex(pgLibrary);
    // SheetArea is TabSheet1's parent, which only exists once addTab has reparented the sheet.
    SheetArea()->installEventFilter(this);
    row->addWidget(PageControl1, 1);

    CreateLibraryPage();
    CreateHelpPage();
    // The import panel sits at the row's right edge, beside the page control.
    row->addWidget(CreateImport());
    setCentralWidget(central);
}

void TForm1::CreateLibraryPage() {
    auto* layout = new QHBoxLayout(TabSheet1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    LibraryView = new TLibraryView(FStore, TabSheet1);
    LibraryView->SetDeleteAction(Delete);
    LibraryView->AddContextAction(ContinueReading);
    LibraryView->AddTitleAction(LibraryCommands->ExportCbz);
    // A request to open goes to ListBox1DblClick, which follows the open-where-stopped preference.
    on(LibraryView, &TLibraryView::OpenRequested, this, [this] { ListBox1DblClick(); });
    layout->addWidget(LibraryView);
}

void TForm1::CreateReader() {
    // The page cache size comes from the preferences, and the reader puts its pages into
    // PageControl1, which must already exist.
    FReader = std::make_unique<TReaderView>(FStore.FileName(), FPreferences->PageCacheBytes(),
                                            *PageControl1);
    // Direct: the display routine goes on with the page it asked for showing.
    connect(
        FReader.get(), &TReaderView::SheetWanted, this,
        [this](TSheets::TPage page) { SetActivePage(page); }, Qt::DirectConnection);
    // The reader's status text is routed to the status bar panels by panel index.
    connect(FReader.get(), &TReaderView::StatusText, this, &TForm1::SetStatusText);
    // Reading progress recorded by the reader is shown against its title in the library view.
    connect(&FReader->StateKeeper(), &TReadingStateKeeper::ProgressChanged, this,
            [this](const QString& title, const TReadingProgress& progress) {
                LibraryView->SetProgress(title, progress);
            });
}

void TForm1::CreateHelpPage() {
    auto* layout = new QVBoxLayout(TabSheet4);
    layout->setContentsMargins(0, 0, 0, 0);
    Memo1 = new QPlainTextEdit(TabSheet4);
    Memo1->setReadOnly(true);
    Memo1->setFont(segoeUi(27));
    Memo1->setPlainText(QStringLiteral("ESC　もどる\n←・→　いどう"));
    Memo1->setContextMenuPolicy(Qt::NoContextMenu);
    // Mouse events of a plain text edit arrive at its viewport, so the filter goes there. A
    // right-button release on it returns to the reading page.
    Memo1->viewport()->installEventFilter(this);
    layout->addWidget(Memo1);
}

void TForm1::CreateSettingsPage() {
    // Relies on Back, which CreateActions has already made.
    Settings = new TSettingsPage(FStore, *Back);
    connect(
        Settings, &TSettingsPage::SheetWanted, this,
        [this](TSheets::TPage page) { SetActivePage(page); }, Qt::DirectConnection);
    connect(Settings, &TSettingsPage::TurnAllowedChanged, this,
            [this](bool allowed) { FReader->SetTurnAllowed(allowed); });
    connect(Settings, &TSettingsPage::TurnIntervalChanged, this,
            [this](int seconds) { Guarded([&] { FReader->SetTurnInterval(seconds); }); });
    // The initial value is set before OpenWhereStoppedChanged is connected, so any signal it
    // raises does not write back to the preferences.
    Settings->SetOpenWhereStopped(FPreferences->OpenWhereStopped());
    connect(Settings, &TSettingsPage::OpenWhereStoppedChanged, this, [this](bool resume) {
        FPreferences->SetOpenWhereStopped(resume);
        // Sync saves the preference at once rather than at exit.
        FPreferences->Sync();
    });
}

// The Open flow sees the title list, the desk and the status bar only through these hooks; while
// it imports, the other commands are off. Gives the progress panel, for the window's right edge.
QWidget* TForm1::CreateImport() {
    // Callbacks the import uses to check whether a title is already listed, add one, rebuild the
    // list, redraw the desk and show notes.
    TImportHooks window;
    window.IsListed = [this](const QString& title) { return LibraryView->FindTitle(title) >= 0; };
    window.AddTitle = [this](const QString& title, QSize) {
        // The rows were written through the import's own connection: the desk reads them anew.
        FStore.CloseQuery();
        LibraryView->AddTitle(title);
    };
    window.RebuildList = [this] { LibraryView->rebuildTitleList(); };
    window.DrawDesk = [this] { LibraryView->PaintBox1Paint(); };
    window.ShowNote = [this](const QString& text, int milliseconds) {
        StatusBar1->showMessage(text, milliseconds);
    };
    Import = new TImportAction(FStore.FileName(), std::move(window), this);
    auto* panel = new TImportPanel(Import->Controller(), this);
    // When the import starts, a TCommandsOff disables the menus, page control, slider panel,
    // toolbar and every command. Resetting it when the import ends gives each one back the state
    // it had at the start.
    connect(&Import->Controller(), &TImportController::RunningChanged, this, [this](bool running) {
        if (running)
            ImportCommandsOff = std::make_unique<TCommandsOff>(
                std::initializer_list<QWidget*>{ActionMainMenuBar1, PageControl1,
                                                FReader->SliderPanel(), ToolBar2},
                std::initializer_list<QAction*>{Open, ImportFolder, Action3, Back, doubleScreen,
                                                ReversePage, Delete, Action1, Action2, version,
                                                ContinueReading, ShiftSpread});
        else
            ImportCommandsOff.reset();
    });
    return panel;
}

void TForm1::CreateBottomBars() {
    // Assumes CreatePages gave the central widget a QVBoxLayout; otherwise the cast yields null.
    auto* column = qobject_cast<QVBoxLayout*>(centralWidget()->layout());

    column->addWidget(FReader->SliderPanel());

    ToolBar2 = new QToolBar(centralWidget());
    ToolBar2->setFixedHeight(29);
    ToolBar2->setMovable(false);
    ToolBar2->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Spacers of 313 and 41 pixels set the x positions of ToolButton5 and ToolButton7.
    ToolBar2->addWidget(fixedSeparator(313, ToolBar2));
    ToolButton5 = new QToolButton(ToolBar2);
    ToolBar2->addWidget(ToolButton5);
    ToolBar2->addWidget(fixedSeparator(41, ToolBar2));
    ToolButton7 = new QToolButton(ToolBar2);
    ToolBar2->addWidget(ToolButton7);
    column->addWidget(ToolBar2);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setFixedHeight(19);
    StatusBar1->setSizeGripEnabled(false);
    // Four panels 50, 50, 80 and 50 pixels wide. Panels 0 and 2 carry fixed captions, while 1 and
    // 3 start empty and are filled through SetStatusText.
    const std::array<int, 4> widths{50, 50, 80, 50};
    const std::array<QString, 4> texts{QStringLiteral("総ページ"), QString(),
                                       QStringLiteral("現在ページ"), QString()};
    for (size_t i = 0; i < StatusPanels.size(); ++i) {
        StatusPanels[i] = new QLabel(texts[i], StatusBar1);
        StatusPanels[i]->setFixedWidth(widths[i]);
        StatusBar1->addWidget(StatusPanels[i]);
    }
    setStatusBar(StatusBar1);
}

void TForm1::LoadCursors() {
    // Built into the executable, so an installed Kivaro finds them from any working folder. The
    // resources of a static library must be registered before use.
    Q_INIT_RESOURCE(app);
    // Loads the left and right page-turn zone cursors with their hotspots. An unreadable file
    // gives the arrow cursor.
    TImage::SetZoneCursors(LoadCursorFile(QStringLiteral(":/app/cursors/left.cur")),
                           LoadCursorFile(QStringLiteral(":/app/cursors/right.cur")));
}

// There are three paths. With indexes present, the list is filled at once. With indexes missing
// and a file under 64 << 20 = 67,108,864 bytes, indexing runs here before the list is filled.
// Otherwise indexing is deferred until the event loop runs. The scratch folder is removed on every
// path, and on the third before indexing starts.
void TForm1::FormCreate() {
    LoadCursors();
    if (!FStore.IndexesMissing()) {
        LibraryView->fillTitleList();
    } else if (QFileInfo(FStore.FileName()).size() < kQuietIndexingBytes) {
        FStore.CreateIndexes();
        LibraryView->fillTitleList();
    } else {
        // Indexing a large library reads the whole file once: the window shows first and says
        // what it waits for.
        QTimer::singleShot(0, this, [this] {
            Guarded([this] {
                IndexLibrary();
                LibraryView->fillTitleList();
                LibraryView->PaintBox1Paint();
            });
        });
    }
    RemoveScratchFolder();
}

void TForm1::IndexLibrary() {
    const TBusyCursor busy;
    StatusBar1->showMessage(kIndexingNote);
    // The repaint draws the note now, because CreateIndexes blocks the event loop. The busy cursor
    // ends when the function returns.
    StatusBar1->repaint();
    FStore.CreateIndexes();
    StatusBar1->clearMessage();
}

// Another Kivaro (of another library) may be importing: only folders whose owner is gone go.
void TForm1::RemoveScratchFolder() {
    removeAbandonedScratch(scratchFolderPath());
}

void TForm1::FormDestroy() {}

// close() passes through closeEvent, which refuses to close while an import runs.
void TForm1::Action3Execute() {
    close();
}

int TForm1::ActivePage() const {
    return PageControl1->currentIndex();
}

void TForm1::SetActivePage(int index) {
    PageControl1->setCurrentIndex(index);
}

void TForm1::ReturnFromHelp() {
    SetActivePage(FReader->ReadingPage());
}

void TForm1::PageControl1MouseEnter() {
    if (ActivePage() == pgHelp)
        ReturnFromHelp();
}

// Null until TabSheet1 exists.
QWidget* TForm1::SheetArea() const {
    return TabSheet1 ? TabSheet1->parentWidget() : nullptr;
}

void TForm1::TrackPageControlPointer(QWidget* watched, QEvent* event) {
    // The page control itself is its tab strip and the bare parts around the pages: the pages
    // and their controls lie inside it, and the pointer reaching them does not enter it.
    const auto onItself = [&](QPointF pos) {
        return !SheetArea()->geometry().contains(watched->mapTo(PageControl1, pos.toPoint()));
    };
    // Starts from the previous state. Only Enter, MouseMove and Leave change it; every other event
    // returns unchanged.
    bool onPageControl = FPointerOnPageControl;
    switch (event->type()) {
    case QEvent::Enter:
        // An Enter on the sheet area never counts as entering the page control.
        onPageControl =
            watched != SheetArea() && onItself(static_cast<QEnterEvent*>(event)->position());
        break;
    case QEvent::MouseMove:
        // Moves over the pages that no control takes reach the page control as well.
        if (watched != SheetArea())
            onPageControl = onItself(static_cast<QMouseEvent*>(event)->position());
        break;
    case QEvent::Leave:
        // Leaving the tab bar or the sheet area does not clear the state. Only leaving the page
        // control as a whole does.
        if (watched == PageControl1)
            onPageControl = false;
        break;
    default:
        return;
    }
    // The entry is reported only on the change from outside to inside. For example, moving from a
    // page onto the tab strip fires once, and further moves there do not fire again.
    const bool entered = onPageControl && !FPointerOnPageControl;
    FPointerOnPageControl = onPageControl;
    if (entered)
        Guarded([this] { PageControl1MouseEnter(); });
}

void TForm1::Memo1MouseUp(QMouseEvent* event) {
    if (event->button() == Qt::RightButton)
        ReturnFromHelp();
}

QString TForm1::StatusText(int panel) const {
    // at() throws std::out_of_range for a panel index outside the four panels.
    return StatusPanels.at(size_t(panel))->text();
}

void TForm1::SetStatusText(int panel, const QString& text) {
    StatusPanels.at(size_t(panel))->setText(text);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Until CreatePages sets PageControl1, events are passed straight on.
    if (!PageControl1)
        return QMainWindow::eventFilter(watched, event);
    // Tracking runs before the refusals below, so it still sees events that the tab bar then
    // swallows.
    if (watched == PageControl1 || watched == PageControl1->tabBar() || watched == SheetArea())
        TrackPageControlPointer(static_cast<QWidget*>(watched), event);
    // Only the program switches pages: every user action on the tabs is refused.
    if (watched == PageControl1->tabBar()) {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return true;
        default:
            return false;
        }
    }
    if (watched == PageControl1) {
        if (type == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->modifiers() & Qt::ControlModifier)
            return true; // Ctrl+Tab and Ctrl+PageUp/Down would switch pages
        return false;
    }
    // Returns false so the memo itself still handles the release.
    if (Memo1 && watched == Memo1->viewport() && type == QEvent::MouseButtonRelease) {
        Guarded([&] { Memo1MouseUp(static_cast<QMouseEvent*>(event)); });
        return false;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Keys are handled in this order: Esc leaves full screen, Esc goes back, then key-bound actions,
// then the reader. Keys nobody takes reach the base class. After an exception Guarded returns
// false, so the base class gets the key too.
void TForm1::keyPressEvent(QKeyEvent* event) {
    // Esc leaves full screen first, then the reader, from wherever the key arrives.
    if (event->key() == Qt::Key_Escape && FullScreen->isChecked()) {
        FullScreen->trigger();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        Guarded([this] { BackExecute(); });
        return;
    }
    if (TriggerByKey(event))
        return;
    if (!Guarded([&] { return FReader->KeyPress(event); }))
        QMainWindow::keyPressEvent(event);
}

// The drag is accepted only when the import accepts it as importable.
void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    Import->AcceptWhenImportable(event);
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    Import->AcceptWhenImportable(event);
}

void TForm1::dropEvent(QDropEvent* event) {
    Import->Drop(event);
}

// Clears the minimized state, shows, raises and activates the window, then passes the files to the
// import.
void TForm1::TakeHandedFiles(const QStringList& files) {
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    Import->OpenHandedFiles(files);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The import ends by its Cancel, which leaves everything as it was.
    if (Import->Running()) {
        // Ignoring the event keeps the window open.
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

// --- the reader's commands ---------------------------------------------------------------------

void TForm1::ListBox1DblClick() {
    OpenTitle(FPreferences->OpenWhereStopped());
}

void TForm1::ContinueReadingExecute() {
    OpenTitle(true);
}

// Returns without doing anything when no title is selected. The current session is closed before
// the loading window runs, so cancelling the load leaves no title open and the commands unchanged.
void TForm1::OpenTitle(bool resume) {
    const QString title = LibraryView->SelectedTitleText();
    if (title.isEmpty())
        return;
    FReader->Session().Close();
    if (Form3->Open(FStore.FileName(), title) != QDialog::Accepted)
        return;
    // The loading window hands the page list over; the session keeps it from here on.
    std::vector<TPageRow> pages = Form3->TakePages();
    // Only after a successful load are the reader commands enabled and the pages handed over.
    Back->setEnabled(true);
    doubleScreen->setEnabled(true);
    ReversePage->setEnabled(true);
    ShiftSpread->setEnabled(true);
    SetViewCommandsEnabled(true);
    FReader->Open(std::move(pages), resume);
}

// Back and Double stay enabled, while Reverse, Shift spread and the view commands are disabled
// until a title opens.
void TForm1::BackExecute() {
    FReader->Close();
    SetActivePage(pgLibrary);
    ReversePage->setEnabled(false);
    ShiftSpread->setEnabled(false);
    SetViewCommandsEnabled(false);
}

void TForm1::ShiftSpreadExecute() {
    FReader->ShiftSpread();
}

void TForm1::doubleScreenExecute() {
    FReader->ShowSpreadsChoice();
}

void TForm1::ReversePageExecute() {
    // The check state has already toggled when triggered fires, so the reader gets the new state.
    FReader->SetReverse(ReversePage->isChecked());
}

void TForm1::Action2Execute() {
    FReader->MirrorSlider();
}
