#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class TLocalSettings;

// The sign-in dialog "登录": code and password, "帐号登录" signs in against the process-wide
// database (StorageContext().DBSettings()) and makes the user the current one; "默认帐号密码"
// opens the remember dialog. On creation the remembered code and password are filled in, each
// only when its flag is set.
class TLoginForm : public QDialog
{
    Q_OBJECT

public:
    explicit TLoginForm(TLocalSettings& settings, QWidget* parent = nullptr);

    void SetUserCode(const QString& code);
    QString UserCode() const;
    QString Password() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SignIn();
    void OpenRemember();

    TLocalSettings& FSettings;
    QLineEdit* FCodeEdit;
    QLineEdit* FPasswordEdit;
    QPushButton* FSignInButton;
};
