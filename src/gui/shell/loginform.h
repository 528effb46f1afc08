#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TLocalSettings;

// The sign-in dialog "登录": code and password, "帐号登录" signs in against the process-wide
// database (StorageContext().DBSettings()) and makes the user the current one; "默认帐号密码"
// opens the remember dialog. On creation the remembered code and password are filled in, each
// only when its flag is set. On showing, the focus goes where the user types next: the code field
// while it is empty, else the password field while that is empty, else "帐号登录".
class TLoginForm : public QDialog
{
    Q_OBJECT

public:
    explicit TLoginForm(TLocalSettings& settings, QWidget* parent = nullptr);

    void SetUserCode(const QString& code);
    // A line above the fields; hidden while empty.
    void SetNotice(const QString& text);
    // After the first account was made: its code filled in and "帐号已创建，请登录" above.
    void SetFirstAccount(const QString& code);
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
    QLabel* FNoticeLabel;
};
