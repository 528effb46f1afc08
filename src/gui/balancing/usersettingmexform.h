#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class TUserInfo;

// "系统设置-高低分均衡" (TFMUserSettingMEX): the signed-in user's segment basis and whether new tasks
// get their total subject's segments automatically. "确定" stores the three values in one statement;
// a failed store ("保存失败！") keeps the dialog open with the choices as made, and the record in
// memory as it was, so that the next "确定" really saves.
class TFMUserSettingMEX : public QDialog
{
    Q_OBJECT

public:
    explicit TFMUserSettingMEX(TUserInfo& user, QWidget* parent = nullptr);

public slots:
    void accept() override;

private:
    TUserInfo& FUser;
    QComboBox* FPBStyle;
    QCheckBox* FAutoH;
    QCheckBox* FAutoL;
};

void RunUserSettingMEXDialog(QWidget* parent, TUserInfo& user);
