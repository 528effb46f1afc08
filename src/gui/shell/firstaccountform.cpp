/*
 * Collects a user code and a password typed twice, and adds the account before the dialog closes.
 * Each change of a text runs UpdateOk, which switches the OK button; pressing it runs Create,
 * which reaches accept() only after the user was added. The failures before that return with the
 * dialog open, so an accepted result means that the account was created.
 */
#include "gui/shell/firstaccountform.h"

#include "gui/shell/dialogbuttons.h"
#include "gui/shell/messagebox.h"

#include "core/storage/useradmin.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TFirstAccountForm::TFirstAccountForm(const TDBSettings& settings, QWidget* parent)
    : QDialog(parent), FSettings(settings), FCodeEdit(new QLineEdit(this)),
      FPasswordEdit(new QLineEdit(this)), FAgainEdit(new QLineEdit(this))
{
    setObjectName(QStringLiteral("firstAccountForm"));
    setWindowTitle(QStringLiteral("创建第一个帐号"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* intro = new QLabel(QStringLiteral("数据库中还没有帐号。\n请创建第一个帐号，之后用它登录。"), this);
    intro->setObjectName(QStringLiteral("introLabel"));
    intro->setWordWrap(true);

    FCodeEdit->setObjectName(QStringLiteral("codeEdit"));
    FCodeEdit->setMinimumWidth(FCodeEdit->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 24);
    FPasswordEdit->setObjectName(QStringLiteral("passwordEdit"));
    FPasswordEdit->setEchoMode(QLineEdit::Password);
    FAgainEdit->setObjectName(QStringLiteral("againEdit"));
    FAgainEdit->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("帐号"), FCodeEdit);
    form->addRow(QStringLiteral("密码"), FPasswordEdit);
    form->addRow(QStringLiteral("再输一遍"), FAgainEdit);

    QDialogButtonBox* buttons = OkCancelButtons(this);
    FOkButton = OkButton(buttons);
    // Bound to Create and not to the dialog's accept(), so that a failed creation cannot close the
    // window.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (FOkButton->isEnabled())
            Create();
    });
    // Connected only after FOkButton is set, because UpdateOk uses it.
    for (QLineEdit* edit : {FCodeEdit, FPasswordEdit, FAgainEdit})
        connect(edit, &QLineEdit::textChanged, this, &TFirstAccountForm::UpdateOk);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // No text has changed yet, so the button's first state, disabled, is set here.
    UpdateOk();
}

QString TFirstAccountForm::UserCode() const
{
    return FCodeEdit->text();
}

void TFirstAccountForm::UpdateOk()
{
    // Only emptiness counts: a text of blanks enables the button and is left to the checks in
    // Create.
    FOkButton->setEnabled(!FCodeEdit->text().isEmpty() && !FPasswordEdit->text().isEmpty() &&
                          !FAgainEdit->text().isEmpty());
}

void TFirstAccountForm::Create()
{
    // Compared before anything reaches the database. Only the repeated entry is cleared, so the
    // user retypes one field and not all three.
    if (FPasswordEdit->text() != FAgainEdit->text()) {
        TMessageBox::Warning(this, QStringLiteral("两次输入不一致！"), TMessageBox::Hint());
        FAgainEdit->clear();
        FAgainEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    QString error;
    if (!CheckUserCode(FCodeEdit->text(), &error)) {
        TMessageBox::Warning(this, error, TMessageBox::Hint());
        FCodeEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!TryAddUser(FSettings, FCodeEdit->text(), FPasswordEdit->text(), &error)) {
        TMessageBox::Error(this, QStringLiteral("创建帐号失败：%1").arg(error));
        return;
    }
    accept();
}
