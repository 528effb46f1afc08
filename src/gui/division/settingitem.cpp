#include "gui/division/settingitem.h"

#include "core/division/pc0etext.h"
#include "gui/shell/messagebox.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>

TSettingItem::TSettingItem(double ehance, QLineEdit* edit, QPushButton* 降低按钮, QPushButton* 提升按钮,
                           QPushButton* 重置按钮, QObject* parent)
    : QObject(parent), FEdit(edit), F降低按钮(降低按钮), F提升按钮(提升按钮), F重置按钮(重置按钮),
      FEhance(ehance)
{
    FEdit->installEventFilter(this);
    connect(F提升按钮, &QPushButton::clicked, this, &TSettingItem::DoOn提升按钮Click);
    connect(F降低按钮, &QPushButton::clicked, this, &TSettingItem::DoOn降低按钮Click);
    connect(F重置按钮, &QPushButton::clicked, this, &TSettingItem::DoOn重置按钮Click);
    RefreshEditText非编辑态();
}

bool TSettingItem::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FEdit) {
        if (event->type() == QEvent::FocusIn)
            DoOnEditEnter();
        else if (event->type() == QEvent::FocusOut) {
            // Losing the focus to another window (the message box of a failed read among them) or to
            // a menu is no leaving of the edit: the user comes back to it.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                DoOnEditExit();
        }
    }
    return QObject::eventFilter(watched, event);
}

void TSettingItem::DoOnEditEnter()
{
    if (FEditing)
        return;
    FEditing = true;
    FEdit->setText(PC0EEditText(FEhance));
    FEdit->selectAll();
}

void TSettingItem::DoOnEditExit()
{
    Commit();
    FEditing = false;
    RefreshEditText非编辑态();
}

bool TSettingItem::Commit()
{
    if (!FEditing || FCommitting)
        return true;
    FCommitting = true;
    double value = FEhance;
    QString error;
    const bool ok = TryParsePC0E(FEdit->text(), &value, &error);
    if (ok)
        SetEhance(value);
    else {
        TMessageBox::Warning(FEdit->window(), error, TMessageBox::Hint());
        ShowValue();
        if (FEdit->hasFocus())
            FEdit->selectAll();
    }
    FCommitting = false;
    return ok;
}

void TSettingItem::DiscardEditing()
{
    FEditing = false;
    RefreshEditText非编辑态();
}

void TSettingItem::RefreshEditText非编辑态()
{
    FEdit->setText(PC0EText(FEhance));
    F提升按钮->setEnabled(CanRaisePC0E(FEhance));
    F降低按钮->setEnabled(CanLowerPC0E(FEhance));
}

void TSettingItem::DoOn提升按钮Click()
{
    // What was typed into the row counts first; an unreadable text changes nothing.
    if (Commit())
        SetEhance(RaisePC0E(FEhance));
}

void TSettingItem::DoOn降低按钮Click()
{
    if (Commit())
        SetEhance(LowerPC0E(FEhance));
}

void TSettingItem::DoOn重置按钮Click()
{
    // Whatever was typed is dropped; the row goes on being edited if the edit has the focus.
    SetEhance(1.0);
}

void TSettingItem::SetEhance(double value)
{
    FEhance = value;
    ShowValue();
}

void TSettingItem::ShowValue()
{
    RefreshEditText非编辑态();
    // A row edited and then changed by its buttons while the edit keeps the focus goes on being
    // edited with the new value.
    if (FEditing)
        FEdit->setText(PC0EEditText(FEhance));
}
