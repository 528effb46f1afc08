/*
 * Edits three balancing defaults of a user: the segment basis and one automatic start for each
 * side. The widgets are filled from the user's preferences and nothing is written while the user
 * changes them. Only accept reads them back and passes all three to the user object in one call,
 * so cancelling needs no undo.
 */
#include "gui/balancing/usersettingmexform.h"
#include "gui/shell/dialogbuttons.h"

#include "core/division/enums.h"
#include "core/storage/userinfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// user is kept by reference for the later store and must outlive the dialog.
TFMUserSettingMEX::TFMUserSettingMEX(TUserInfo& user, QWidget* parent) : QDialog(parent), FUser(user)
{
    setObjectName(QStringLiteral("userSettingMEXDialog"));
    setWindowTitle(QStringLiteral("系统设置-高低分均衡"));

    FPBStyle = new QComboBox(this);
    FPBStyle->setObjectName(QStringLiteral("pbStyleComboBox"));
    // The item texts double as the stored choice: accept turns the current text back with
    // StringToPBStyle. Both conversions must therefore know every text listed here.
    FPBStyle->addItems({PBStyleToString(pbs名次), PBStyleToString(pbs分值)});
    FPBStyle->setCurrentText(PBStyleToString(user.Prefs().PBStyle));
    auto* basis = new QFormLayout;
    basis->addRow(QStringLiteral("高低分界定依据"), FPBStyle);

    auto* group = new QGroupBox(QStringLiteral("新建任务自动启用"), this);
    group->setObjectName(QStringLiteral("autoGenGroupBox"));
    FAutoH = new QCheckBox(QStringLiteral("尖子自动均衡"), group);
    FAutoH->setObjectName(QStringLiteral("autoGenHCheckBox"));
    FAutoH->setChecked(user.Prefs().AutoGenHMexparas);
    FAutoL = new QCheckBox(QStringLiteral("差生自动均衡"), group);
    FAutoL->setObjectName(QStringLiteral("autoGenLCheckBox"));
    FAutoL->setChecked(user.Prefs().AutoGenLMexparas);
    auto* checks = new QHBoxLayout(group);
    checks->addWidget(FAutoH);
    checks->addWidget(FAutoL);

    QDialogButtonBox* buttons = OkCancelButtons(this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFMUserSettingMEX::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(basis);
    layout->addWidget(group);
    layout->addWidget(buttons);
    setMinimumWidth(320);
}

// The base accept, which closes the dialog, is reached only when the store returns true.
void TFMUserSettingMEX::accept()
{
    // The record takes the values only when they are stored; the method shows "保存失败！" otherwise.
    if (FUser.TryStoreBalancingDefaults(StringToPBStyle(FPBStyle->currentText()), FAutoH->isChecked(),
                                        FAutoL->isChecked(), true))
        QDialog::accept();
}

void RunUserSettingMEXDialog(QWidget* parent, TUserInfo& user)
{
    // The dialog lives on the stack and is gone when exec returns; whatever was saved is already
    // in user.
    TFMUserSettingMEX dialog(user, parent);
    dialog.exec();
}
