/*
 * Prompts twice for a new password and passes it to the signed-in user's record only when both
 * entries are the same.
 */
#include "gui/shell/changepassword.h"

#include "gui/shell/messagebox.h"
#include "gui/shell/stringform.h"

#include "core/storage/storagecontext.h"
#include "core/storage/userinfo.h"

bool AskAndChangePassword(QWidget* parent, bool repeatOnMismatch)
{
    TUserInfo* user = StorageContext().CurrentUser();
    if (!user)
        return false;
    TStringForm::TOptions options;
    options.Masked = true;
    // An empty password would let anybody sign in with the user code alone.
    options.EmptyAllowed = false;
    options.Title = QStringLiteral("修改密码");
    // Each pass starts with two empty strings, so after a mismatch neither prompt is prefilled
    // with the earlier entry.
    for (;;) {
        QString first;
        if (!TStringForm::Ask(parent, QStringLiteral("请输入新密码"), &first, options))
            return false;
        QString second;
        if (!TStringForm::Ask(parent, QStringLiteral("请再输一遍"), &second, options))
            return false;
        // The comparison is exact: "abc" and "Abc" count as different.
        if (first == second)
            return user->TryChangePassword(first);
        TMessageBox::Information(parent, QStringLiteral("两次输入不一致！"));
        if (!repeatOnMismatch)
            return false;
    }
}
