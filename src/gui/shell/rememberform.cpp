/*
 * Edits the saved sign-in code and password and the flags that say whether to remember them. The
 * constructor builds the fields and fills them from the settings; the take buttons only replace
 * field text with the copies passed in at creation. Settings are written in Store alone, which
 * closes the dialog only after the write succeeds.
 */
#include "gui/shell/rememberform.h"
#include "gui/shell/dialogbuttons.h"

#include "gui/shell/messagebox.h"

#include "core/storage/localsettings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TRememberForm::TRememberForm(TLocalSettings& settings, const QString& typedCode, const QString& typedPassword,
                             QWidget* parent)
    : QDialog(parent), FSettings(settings), FTypedCode(typedCode), FTypedPassword(typedPassword),
      FCodeEdit(new QLineEdit(this)), FPasswordEdit(new QLineEdit(this)),
      FRememberCode(new QCheckBox(QStringLiteral("记住帐号"), this)),
      FRememberPassword(new QCheckBox(QStringLiteral("记住密码"), this))
{
    setObjectName(QStringLiteral("rememberForm"));
    setWindowTitle(QStringLiteral("默认帐号密码"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    FCodeEdit->setObjectName(QStringLiteral("codeEdit"));
    FCodeEdit->setMinimumWidth(FCodeEdit->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 16);
    FPasswordEdit->setObjectName(QStringLiteral("passwordEdit"));
    FPasswordEdit->setEchoMode(QLineEdit::Password);
    FRememberCode->setObjectName(QStringLiteral("rememberCodeCheck"));
    FRememberPassword->setObjectName(QStringLiteral("rememberPasswordCheck"));

    auto* takeCode = new QPushButton(QStringLiteral("提取正在输入的帐号"), this);
    takeCode->setObjectName(QStringLiteral("takeCodeButton"));
    // Push buttons in a QDialog are auto-default, so without this Enter in a field could press
    // this button and overwrite the text. The password button below needs the same.
    takeCode->setAutoDefault(false);
    // Uses the copy made at creation; what is typed in the sign-in dialog afterwards does not
    // reach it.
    connect(takeCode, &QPushButton::clicked, this, [this] { FCodeEdit->setText(FTypedCode); });
    auto* takePassword = new QPushButton(QStringLiteral("提取正在输入的密码"), this);
    takePassword->setObjectName(QStringLiteral("takePasswordButton"));
    takePassword->setAutoDefault(false);
    connect(takePassword, &QPushButton::clicked, this, [this] { FPasswordEdit->setText(FTypedPassword); });

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->addWidget(new QLabel(QStringLiteral("帐号"), this), 0, 0);
    grid->addWidget(FCodeEdit, 0, 1);
    grid->addWidget(FRememberCode, 0, 2);
    grid->addWidget(takeCode, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("密码"), this), 1, 0);
    grid->addWidget(FPasswordEdit, 1, 1);
    grid->addWidget(FRememberPassword, 1, 2);
    grid->addWidget(takePassword, 1, 3);
    grid->setColumnStretch(1, 1);

    QDialogButtonBox* buttons = OkCancelButtons(this);
    // Acceptance goes through Store rather than straight to accept, so a failed write can keep the
    // dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &TRememberForm::Store);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    TLocalInfoRemember values;
    QString error;
    // A failed load leaves the fields empty and the boxes unticked, but the dialog still opens.
    // The general error text is used only when the settings give no reason of their own.
    if (!FSettings.TryLoadRemember(values, &error)) {
        TMessageBox::Error(this, error.isEmpty() ? TLocalSettings::RememberErrorText() : error);
        return;
    }
    FCodeEdit->setText(values.RememberedUserCode);
    FPasswordEdit->setText(values.RememberedPassword);
    FRememberCode->setChecked(values.RememberUserCode);
    FRememberPassword->setChecked(values.RememberPassword);
}

void TRememberForm::Store()
{
    TLocalInfoRemember values;
    // The values are taken exactly as they stand, without trimming or checking. A text is passed
    // on even when its box is unticked, so the flag and the text are independent.
    values.RememberUserCode = FRememberCode->isChecked();
    values.RememberedUserCode = FCodeEdit->text();
    values.RememberPassword = FRememberPassword->isChecked();
    values.RememberedPassword = FPasswordEdit->text();
    QString error;
    if (!FSettings.TryStoreRemember(values, &error)) {
        TMessageBox::Error(this, error.isEmpty() ? TLocalSettings::RememberErrorText() : error);
        // Leaving without accept keeps the window and its entries, so the user can try again or
        // cancel.
        return;
    }
    accept();
}
