/*
 * Edits a private copy of one group's members and keeps a list widget in step with it: row i of
 * the list shows member i of FInfo. The constructor fills the rows in FInfo's order, MoveIn
 * inserts each row at the position Add returns, and MoveOut erases from both at the same row. The
 * caller's model is not touched; the edited copy is read through Info() once accept() has let the
 * dialog close.
 */
#include "gui/sans/sanform.h"

#include "gui/sans/studentssector.h"
#include "gui/shell/messagebox.h"

#include "core/division/student.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

TFMSan::TFMSan(const TInst& inst, const TSanInfo& model, QWidget* parent)
    : QDialog(parent), FInst(inst), FInfo(model)
{
    setObjectName(QStringLiteral("sanDialog"));
    setWindowTitle(QStringLiteral("互斥分散组成员"));

    auto* origin = new QLabel(QStringLiteral("来源：") + SanOriginText(FInfo.Origin()), this);
    origin->setObjectName(QStringLiteral("originLabel"));

    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("membersListWidget"));
    FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (const TStudent* s : FInfo)
        FList->addItem(MemberText(s));

    auto* moveIn = new QPushButton(QStringLiteral("移入组员"), this);
    moveIn->setObjectName(QStringLiteral("moveInButton"));
    // Push buttons in a QDialog are auto-default, so a focused one would take Enter away from
    // "确定".
    moveIn->setAutoDefault(false);
    auto* moveOut = new QPushButton(QStringLiteral("移出组员"), this);
    moveOut->setObjectName(QStringLiteral("moveOutButton"));
    moveOut->setAutoDefault(false);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);

    auto* side = new QVBoxLayout;
    side->addWidget(moveIn);
    side->addWidget(moveOut);
    side->addStretch();
    side->addWidget(ok);
    side->addWidget(cancel);
    auto* body = new QHBoxLayout;
    body->addWidget(FList, 1);
    body->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(origin);
    layout->addLayout(body);
    resize(360, 320);

    connect(moveIn, &QPushButton::clicked, this, &TFMSan::MoveIn);
    connect(moveOut, &QPushButton::clicked, this, &TFMSan::MoveOut);
    connect(ok, &QPushButton::clicked, this, &TFMSan::accept);
    connect(cancel, &QPushButton::clicked, this, &TFMSan::reject);
}

QString TFMSan::MemberText(const TStudent* s)
{
    return QString::number(s->SN1()) + s->Xingming();
}

void TFMSan::MoveIn()
{
    // The present members go to the picker as excluded, so it refuses them and Add gets newcomers
    // only.
    TFMStudentsSector picker(FInst, FInfo, this);
    if (picker.exec() != QDialog::Accepted)
        return;
    for (TStudent* s : picker.Selected()) {
        const int at = FInfo.Add(s);
        FList->insertItem(at, MemberText(s));
    }
}

void TFMSan::MoveOut()
{
    // Runs from the last row up, since each removal shifts the rows after it: with rows 1 and 2
    // selected, taking 2 first leaves 1 in its place.
    for (int row = FList->count() - 1; row >= 0; --row) {
        if (!FList->item(row)->isSelected())
            continue;
        FInfo.erase(FInfo.begin() + row);
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete FList->takeItem(row);
    }
}

void TFMSan::accept()
{
    // The dialog stays open with its edits kept, so that more members can be moved in.
    if (FInfo.size() < 2) {
        TMessageBox::Error(this, QStringLiteral("组合中成员过少！"), TMessageBox::Hint());
        return;
    }
    QDialog::accept();
}
