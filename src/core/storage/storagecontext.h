#pragma once

#include "core/storage/dbsettings.h"

#include <QString>

#include <memory>

class TUserInfo;

// The process-wide state of the storage layer: the database settings read at start-up, the
// signed-in user and the client address written into the operation log. The layers below
// storage (the division core) cannot call storage; code that loads shared books for them
// (TheCKBook) reads the database and the user from here.
class TStorageContext
{
public:
    TStorageContext();
    ~TStorageContext();
    TStorageContext(const TStorageContext&) = delete;
    TStorageContext& operator=(const TStorageContext&) = delete;

    const TDBSettings& DBSettings() const { return FDBSettings; }
    void SetDBSettings(const TDBSettings& settings) { FDBSettings = settings; }

    // The signed-in user; null before sign-in. The context owns the record.
    TUserInfo* CurrentUser() const { return FCurrentUser.get(); }
    void SetCurrentUser(std::unique_ptr<TUserInfo> user);
    // The signed-in user's code, empty before sign-in.
    QString CurrentUserCode() const;

    // Values of the log's IP and City columns (the client address found at start-up).
    QString ClientIP;
    QString ClientCity = QStringLiteral("未查");

private:
    TDBSettings FDBSettings;
    std::unique_ptr<TUserInfo> FCurrentUser;
};

TStorageContext& StorageContext();
