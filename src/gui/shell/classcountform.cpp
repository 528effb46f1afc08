/*
 * Builds a small dialog around one spin box and hands its number back to the caller. Ask runs it
 * modally and copies the value out only after it was accepted, so a cancelled dialog leaves the
 * caller's number as it was.
 */
#include "gui/shell/classcountform.h"

#include "gui/shell/dialogbuttons.h"

#include "core/division/inst.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

TClassCountForm::TClassCountForm(int count, QWidget* parent) : QDialog(parent), FSpin(new QSpinBox(this))
{
    setObjectName(QStringLiteral("classCountDialog"));
    setWindowTitle(QStringLiteral("其他班数"));

    FSpin->setObjectName(QStringLiteral("classCountSpinBox"));
    FSpin->setRange(2, kMaxBansOfInst);
    // A count outside the range is pulled to the nearer end: 0 or 1 is offered as 2.
    FSpin->setValue(std::clamp(count, 2, kMaxBansOfInst));
    FSpin->setSuffix(QStringLiteral(" 个班"));
    // Room for four digits with the suffix; the 48 pixels on top leave space for the box's frame
    // and arrows.
    FSpin->setMinimumWidth(FSpin->fontMetrics().horizontalAdvance(QStringLiteral("0000 个班")) + 48);
    auto* label = new QLabel(QStringLiteral("新任务的班级数（2–%1）：").arg(kMaxBansOfInst), this);
    label->setBuddy(FSpin);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(FSpin, 1);

    QDialogButtonBox* buttons = OkCancelButtons(this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // A number typed but not yet taken by the box counts.
        FSpin->interpretText();
        accept();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addLayout(row);
    layout->addWidget(buttons);
    // The window takes the layout's size and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Typing replaces the number offered.
    FSpin->selectAll();
    FSpin->setFocus(Qt::OtherFocusReason);
}

int TClassCountForm::Count() const
{
    return FSpin->value();
}

bool TClassCountForm::Ask(QWidget* parent, int& count)
{
    TClassCountForm form(count, parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    count = form.Count();
    return true;
}
