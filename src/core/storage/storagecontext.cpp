/*
 * Holds the one storage context, created on first use; its destructor is defined here, where
 * TUserInfo is a complete type that unique_ptr can delete.
 */
#include "core/storage/storagecontext.h"

#include "core/storage/userinfo.h"

TStorageContext::TStorageContext() = default;
TStorageContext::~TStorageContext() = default;

void TStorageContext::SetCurrentUser(std::unique_ptr<TUserInfo> user)
{
    // Deletes the previous record, so pointers taken from CurrentUser() become invalid.
    FCurrentUser = std::move(user);
}

QString TStorageContext::CurrentUserCode() const
{
    return FCurrentUser ? FCurrentUser->UserCode() : QString();
}

TStorageContext& StorageContext()
{
    static TStorageContext context;
    return context;
}
