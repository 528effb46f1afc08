/*
 * Builds the sign-in window in the constructor, then leaves the rest to events: showing it centres
 * it and picks the focus, and the accept button or Enter runs SignIn. The dialog result is the
 * outcome: it closes as accepted only after SignIn has succeeded, and each failure there leaves it
 * open for another try. The two line edits hold the state, read by SignIn, OpenRemember and the
 * getters alike. Code and notice are best set between construction and showing, because the focus
 * choice reads the fields at that moment.
 */
#include "gui/shell/loginform.h"

#include "gui/shell/messagebox.h"
#include "gui/shell/rememberform.h"
#include "gui/shell/startup.h"

#include "core/storage/dbconnection.h"
#include "core/storage/localsettings.h"
#include "core/storage/signin.h"
#include "core/storage/storagecontext.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// Keeps a reference to settings, which must outlive the dialog because OpenRemember uses it again
// later. FSignInButton and FNoticeLabel get their values only in the body, so nothing may use them
// before those lines.
TLoginForm::TLoginForm(TLocalSettings& settings, QWidget* parent)
    : QDialog(parent), FSettings(settings), FCodeEdit(new QLineEdit(this)), FPasswordEdit(new QLineEdit(this))
{
    setObjectName(QStringLiteral("loginForm"));
    setWindowTitle(QStringLiteral("登录"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* heading = new QLabel(QStringLiteral("分班 系统登录"), this);
    heading->setObjectName(QStringLiteral("headingLabel"));
    QFont headingFont = heading->font();
    // Scales the platform's own size instead of fixing one: a 10 pt font gives a 16 pt heading.
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.6);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    heading->setAlignment(Qt::AlignCenter);

    FNoticeLabel = new QLabel(this);
    FNoticeLabel->setObjectName(QStringLiteral("noticeLabel"));
    FNoticeLabel->setAlignment(Qt::AlignCenter);
    FNoticeLabel->setStyleSheet(QStringLiteral("QLabel { color: #1f6f3f; }"));
    FNoticeLabel->hide();

    FCodeEdit->setObjectName(QStringLiteral("codeEdit"));
    FCodeEdit->setMinimumWidth(FCodeEdit->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 20);
    FPasswordEdit->setObjectName(QStringLiteral("passwordEdit"));
    FPasswordEdit->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("帐号"), FCodeEdit);
    form->addRow(QStringLiteral("密码"), FPasswordEdit);

    auto* remember = new QLabel(QStringLiteral("<a href=\"#\">默认帐号密码</a>"), this);
    remember->setObjectName(QStringLiteral("rememberLink"));
    remember->setTextFormat(Qt::RichText);
    // Keyboard access has to be named here as well, or the link could be reached only with the
    // mouse. The "#" target is never opened; activating it just emits linkActivated.
    remember->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(remember, &QLabel::linkActivated, this, &TLoginForm::OpenRemember);

    auto* buttons = new QDialogButtonBox(this);
    FSignInButton = buttons->addButton(QStringLiteral("帐号登录"), QDialogButtonBox::AcceptRole);
    FSignInButton->setObjectName(QStringLiteral("signInButton"));
    FSignInButton->setDefault(true);
    FSignInButton->setAutoDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Without this the button could become the default as focus moves, and Enter would cancel
    // instead of signing in.
    cancel->setAutoDefault(false);
    // Accepting is the sign-in's business: the box only asks for it.
    connect(buttons, &QDialogButtonBox::accepted, this, &TLoginForm::SignIn);
    connect(buttons, &QDialogButtonBox::rejected, this, &TLoginForm::reject);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(remember);
    bottom->addStretch();
    bottom->addWidget(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(heading);
    layout->addWidget(FNoticeLabel);
    layout->addLayout(form);
    layout->addLayout(bottom);
    // Ties the window to its size hint, so it grows when SetNotice shows the label and shrinks
    // when the label hides; the user can't resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    TLocalInfoRemember values;
    QString error;
    // A failed load is reported but doesn't stop the dialog: both fields stay empty and the user
    // can still type. The box appears during construction, before the dialog itself is visible.
    if (!FSettings.TryLoadRemember(values, &error)) {
        TMessageBox::Error(this, error.isEmpty() ? TLocalSettings::RememberErrorText() : error);
    } else {
        // The two flags are independent, so a password may be filled in while the code stays
        // empty; showEvent then still starts at the code.
        if (values.RememberUserCode)
            FCodeEdit->setText(values.RememberedUserCode);
        if (values.RememberPassword)
            FPasswordEdit->setText(values.RememberedPassword);
    }
}

void TLoginForm::SetUserCode(const QString& code)
{
    FCodeEdit->setText(code);
}

void TLoginForm::SetNotice(const QString& text)
{
    FNoticeLabel->setText(text);
    FNoticeLabel->setVisible(!text.isEmpty());
}

// Leaves the password field as it is. Called before showing, it makes showEvent skip the code
// field, which is no longer empty.
void TLoginForm::SetFirstAccount(const QString& code)
{
    SetUserCode(code);
    SetNotice(QStringLiteral("帐号已创建，请登录"));
}

QString TLoginForm::UserCode() const
{
    return FCodeEdit->text();
}

QString TLoginForm::Password() const
{
    return FPasswordEdit->text();
}

void TLoginForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Moves the top left corner so that both centres meet. On a free area of 1920 x 1040 at the
    // origin the centre is (959, 519); a 400 x 300 dialog has its own at (199, 149), so it moves
    // to (760, 370).
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    // A remembered password goes straight to "帐号登录"; without one, the password is what the
    // user types next, and Enter then signs in (the button is the default).
    if (FCodeEdit->text().isEmpty())
        FCodeEdit->setFocus(Qt::OtherFocusReason);
    else if (FPasswordEdit->text().isEmpty())
        FPasswordEdit->setFocus(Qt::OtherFocusReason);
    else
        FSignInButton->setFocus(Qt::OtherFocusReason);
}

void TLoginForm::SignIn()
{
    // A code made only of blanks counts as missing, and no connection is tried for it.
    if (FCodeEdit->text().trimmed().isEmpty()) {
        TMessageBox::Information(this, QStringLiteral("请正确输入账号!"));
        FCodeEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A database that cannot be reached is not a wrong password: say which one it is, so that
    // the user (or whoever set up the computer) knows where to look.
    {
        // This connection is only a probe: it goes out of scope with the block, before the sign-in
        // below starts.
        TDBConnection conn;
        QString reason;
        if (!conn.Open(false, &reason)) {
            // One arg() call with three values fills all places at once, so a "%1" or "%2" inside
            // the database name or the reason stays plain text.
            TMessageBox::Error(this, QStringLiteral("%1无法连接数据库 %2\n%3")
                                         .arg(SignInFailedText(),
                                              DatabaseDisplayName(StorageContext().DBSettings()), reason));
            return;
        }
    }
    if (!TrySignInAsCurrentUser(FCodeEdit->text(), FPasswordEdit->text())) {
        TMessageBox::Warning(this, SignInFailedText(), TMessageBox::Hint());
        FPasswordEdit->setFocus(Qt::OtherFocusReason);
        // Selecting the old text lets the next keystroke replace it.
        FPasswordEdit->selectAll();
        return;
    }
    accept();
}

void TLoginForm::OpenRemember()
{
    // Starts from what the fields hold now, not from the stored values. Nothing is read back after
    // exec(), so the fields here keep their text.
    TRememberForm form(FSettings, FCodeEdit->text(), FPasswordEdit->text(), this);
    form.exec();
}
