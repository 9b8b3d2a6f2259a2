// The key list dialog.
#include "app/KeysHelp.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

// The list is built on the first call and kept. Every call returns a reference to the same vector.
const std::vector<TKeyHelpLine>& readerKeyHelp() {
    static const std::vector<TKeyHelpLine> lines = {
        {QStringLiteral("Return, double click on a title"),
         QStringLiteral("Open the title (where you stopped, if the setting says so)")},
        {QStringLiteral("Ctrl+Return"), QStringLiteral("Continue reading where you stopped")},
        {QStringLiteral("Esc, Back"), QStringLiteral("Leave full screen, then the reader")},
        {QStringLiteral("Right, Left"),
         QStringLiteral("Next, previous screen (mirrored by Return)")},
        {QStringLiteral("Down, Up, Page Down, Page Up"),
         QStringLiteral("Scroll a page larger than the view; at its end, turn")},
        {QStringLiteral("Space, Shift+Space"), QStringLiteral("Scroll on, back; at the end, turn")},
        {QStringLiteral("Home, End"), QStringLiteral("First, last screen")},
        {QStringLiteral("Click in the left or right third"), QStringLiteral("Turn a page")},
        {QStringLiteral("Click in the middle"),
         QStringLiteral("Start or pause the automatic page turn (with StayOnTop)")},
        {QStringLiteral("Drag in the middle"),
         QStringLiteral("Pan a page larger than the view; otherwise move the window")},
        {QStringLiteral("Double click in the middle"),
         QStringLiteral("Maximise or restore the window")},
        {QStringLiteral("Wheel"), QStringLiteral("Scroll a page larger than the view, else turn")},
        {QStringLiteral("Ctrl+wheel"), QStringLiteral("Zoom around the pointer")},
        {QStringLiteral("Ctrl++, Ctrl+-"), QStringLiteral("Zoom in, out (25 % to 800 %)")},
        {QStringLiteral("Ctrl+0"), QStringLiteral("Fit page")},
        {QStringLiteral("W, H"), QStringLiteral("Fit width, fit height")},
        {QStringLiteral("S"), QStringLiteral("Shift spread by one page (spread view)")},
        {QStringLiteral("F11"),
         QStringLiteral("Full screen; the bars come back at the screen's edge")},
        {QStringLiteral("Right button"), QStringLiteral("Help page")},
        {QStringLiteral("F1"), QStringLiteral("This list")},
    };
    return lines;
}

TKeysHelp::TKeysHelp(QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("KeysHelp"));
    setWindowTitle(QStringLiteral("Keys and mouse"));
    const std::vector<TKeyHelpLine>& lines = readerKeyHelp();
    // The table has one row per help line and two columns, keys then action.
    auto* table = new QTableWidget(int(lines.size()), 2, this);
    table->setObjectName(QStringLiteral("KeyList"));
    table->setHorizontalHeaderLabels({QStringLiteral("Key or mouse"), QStringLiteral("Does")});
    table->verticalHeader()->hide();
    // Editing and selection are both off, so the table only displays the list.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    // QTableWidget counts rows as int, so the loop runs on int and casts back to size_t for the
    // vector.
    for (int row = 0; row < int(lines.size()); ++row) {
        table->setItem(row, 0, new QTableWidgetItem(lines[size_t(row)].Keys));
        table->setItem(row, 1, new QTableWidgetItem(lines[size_t(row)].Action));
    }
    // Columns are first fitted to their text. Then the last column is stretched, so the action
    // column takes what is left of the 620-pixel width.
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button emits rejected, which closes the dialog through reject().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Setting the layout on this dialog puts the table above the button box.
    auto* column = new QVBoxLayout(this);
    column->addWidget(table);
    column->addWidget(buttons);
    resize(620, 520);
}
