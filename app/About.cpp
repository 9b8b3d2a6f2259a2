// The about box: product, version and credits.
#include "app/About.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

// Global pointer to the about box. It is null until it is assigned, and nothing in this file
// creates the box or sets the pointer.
TAboutBox* AboutBox = nullptr;

namespace {
// Creates a label owned by parent at (left, top) and sizes it to its text straight away, so it has
// its final size without waiting for a layout.
QLabel* label(const QString& text, QWidget* parent, int left, int top) {
    auto* created = new QLabel(text, parent);
    created->move(left, top);
    created->adjustSize();
    return created;
}
} // namespace

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    // The picture lives in the resources of a static library, which must be registered.
    Q_INIT_RESOURCE(app);
    setWindowTitle(QStringLiteral("バージョン情報"));
    // The size is fixed, so every child is placed in absolute pixels. The panel spans x 8 to 289
    // and the OK button y 180 to 205.
    setFixedSize(294, 212);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    // The size is already fixed, so rect().center() is known. Moving by the screen's centre minus
    // it puts the middle of the dialog on the middle of the primary screen. Without a screen, the
    // position is left as it was.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    Panel1 = new QFrame(this);
    Panel1->setGeometry(8, 8, 281, 161);
    // A sunken box is a lowered outer bevel around a raised inner one.
    Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Panel1->setLineWidth(1);
    Panel1->setMidLineWidth(0);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setGeometry(8, 8, 65, 57);
    ProgramIcon->setPixmap(QPixmap(QStringLiteral(":/app/ProgramIcon.bmp")));
    // The bitmap is stretched to the 65 by 57 label, whatever its own size.
    ProgramIcon->setScaledContents(true);

    ProductName = label(QStringLiteral("製品名: Kivaro"), Panel1, 88, 16);
    Version = label(QStringLiteral("バージョン:2.20"), Panel1, 88, 40);
    Copyright = label(QStringLiteral("All rights reserved."), Panel1, 8, 80);
    Comments = label(QStringLiteral("GhostScript"), Panel1, 8, 104);
    Comments->setWordWrap(true);
    Label1 = label(QStringLiteral("Ghostscript API binding: Kivaro team"), Panel1, 8, 123);
    Label2 = label(QStringLiteral("WebP, SVG decoders: Qt image plugins"), Panel1, 8, 142);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setGeometry(111, 180, 75, 25);
    // As the default button, OK is pressed by Return anywhere in the dialog, and accept() closes
    // the dialog.
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}
