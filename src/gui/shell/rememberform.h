#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class TLocalSettings;

// The remember dialog "默认帐号密码": the remembered code and password and their two flags, read
// from the local settings file on creation; "确定" writes all four, "取消" writes nothing. The
// two "提取" buttons copy what is being typed in the sign-in dialog (given on creation).
class TRememberForm : public QDialog
{
    Q_OBJECT

public:
    TRememberForm(TLocalSettings& settings, const QString& typedCode, const QString& typedPassword,
                  QWidget* parent = nullptr);

private:
    void Store();

    TLocalSettings& FSettings;
    QString FTypedCode;
    QString FTypedPassword;
    QLineEdit* FCodeEdit;
    QLineEdit* FPasswordEdit;
    QCheckBox* FRememberCode;
    QCheckBox* FRememberPassword;
};
