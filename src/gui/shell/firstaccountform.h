#pragma once

#include "core/storage/dbsettings.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

// The first account of a database that has no user yet: code, password and the password again.
// "确定" is enabled only when all three hold text; it checks that both passwords agree
// ("两次输入不一致！") and the code (the rules of every user code), then adds the user with the
// same defaults as every new user. A failure keeps the dialog open.
class TFirstAccountForm : public QDialog
{
    Q_OBJECT

public:
    explicit TFirstAccountForm(const TDBSettings& settings, QWidget* parent = nullptr);

    QString UserCode() const;

private:
    void UpdateOk();
    void Create();

    TDBSettings FSettings;
    QLineEdit* FCodeEdit;
    QLineEdit* FPasswordEdit;
    QLineEdit* FAgainEdit;
    QPushButton* FOkButton;
};
