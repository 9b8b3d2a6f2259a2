// Small widgets standing in for the classic form controls.
#include "app/Widgets.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

// Password mode alone would show the style's dots; the style sheet sets the shown character by its
// code, giving the "*" per typed character that the header describes.
void SetPasswordEcho(QLineEdit* edit) {
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
}

TUpDown::TUpDown(QLineEdit* associate, QWidget* parent)
    : QWidget(parent)
    , FAssociate(associate)
    , FUp(new QToolButton(this))
    , FDown(new QToolButton(this)) {
    // No margins and no spacing, so the two buttons stacked top to bottom fill the whole widget
    // between them.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton* button : {FUp, FDown}) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Clicking an arrow does not take keyboard focus away from the edit it steps.
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(button);
    }
    FUp->setArrowType(Qt::UpArrow);
    FDown->setArrowType(Qt::DownArrow);
    connect(FUp, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(FDown, &QToolButton::clicked, this, [this] { Step(-1); });
    // Writes "0" into the edit at once, so it shows a number before any click.
    SetPosition(0);
}

void TUpDown::SetPosition(int position) {
    // With the defaults 0, 60 and 5, a step up from 58 gives 63, which is held at 60; std::clamp
    // needs Min not above Max.
    FPosition = std::clamp(position, Min, Max);
    if (FAssociate)
        FAssociate->setText(QString::number(FPosition));
}

void TUpDown::Step(int direction) {
    SetPosition(FPosition + direction * Increment);
    // OnClick runs after every arrow click, also when the position was already at a bound and did
    // not change.
    if (OnClick)
        OnClick();
}
