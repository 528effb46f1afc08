/*
 * Builds the row of two buttons that dialogs share and finds them again by object name, so the
 * names set in OkCancelButtons and those searched for below must stay the same.
 */
#include "gui/shell/dialogbuttons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

QDialogButtonBox* OkCancelButtons(QDialog* dialog)
{
    // The dialog is the parent and deletes the row; placing it in a layout is left to the caller.
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

QPushButton* OkButton(const QDialogButtonBox* buttons)
{
    return buttons->findChild<QPushButton*>(QStringLiteral("okButton"));
}

QPushButton* CancelButton(const QDialogButtonBox* buttons)
{
    return buttons->findChild<QPushButton*>(QStringLiteral("cancelButton"));
}
