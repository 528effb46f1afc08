#include "core/storage/instmanager.h"

#include "core/balancing/msubject.h"
#include "core/division/inst.h"
#include "core/division/student.h"
#include "core/storage/storagecontext.h"
#include "core/storage/theckbook.h"
#include "core/storage/userinfo.h"

#include <algorithm>

// Defined here because destroying the owned tasks needs the complete TInst type.
TInstManager::TInstManager() = default;
TInstManager::~TInstManager() = default;

TInst* TInstManager::NewInst()
{
    const TUserInfo* user = StorageContext().CurrentUser();
    // With nobody logged in the task gets default preferences.
    FInsts.push_back(std::make_unique<TInst>(TheCKBook(), user ? user->Prefs() : TUserPrefs()));
    return FInsts.back().get();
}

TInst* TInstManager::AdoptInst(std::unique_ptr<TInst> inst)
{
    if (!inst)
        return nullptr;
    FInsts.push_back(std::move(inst));
    return FInsts.back().get();
}

void TInstManager::RemoveInst(const TInst* inst)
{
    // Erasing destroys the task, so pointers to it must no longer be used. An unknown pointer is
    // ignored.
    auto it = std::find_if(FInsts.begin(), FInsts.end(), [inst](const auto& p) { return p.get() == inst; });
    if (it != FInsts.end())
        FInsts.erase(it);
}

TInstRegistration TInstManager::RegistrationOf(const TInst& inst, const QString& userCode)
{
    TInstRegistration r;
    r.Params.UserCode = userCode;
    r.Params.TaskBrief = inst.TaskBrief();
    r.Params.TrackCount = inst.TrackCount();
    r.Params.PBStyle = inst.PBStyle();
    r.Params.PVStyle = inst.PVStyleZK();
    r.Params.XingmingYinEnabled = inst.XingmingYinEnabled();
    const TMSubject* total = inst.neoZKMSubject();
    r.Students.reserve(inst.Students().size());
    for (const TStudent* s : inst.Students()) {
        TInstStudentRow row;
        row.Xingming = s->Xingming();
        if (total) {
            const TStudentMSubject& m = s->MSubjects().at(static_cast<size_t>(total->Index()));
            if (!m.MarkIsNull)
                row.Mark = m.MarkValue;
        }
        r.Students.push_back(row);
    }
    return r;
}

bool TInstManager::TrySaveNewInstToDB(TInst* inst, QString& instId, bool dialogIfNotOk, TProgress* progress)
{
    const TInstRegistration registration = RegistrationOf(*inst, StorageContext().CurrentUserCode());
    if (!TryRegisterInst(registration, instId, dialogIfNotOk, progress))
        return false;
    // The ID is set only after registration succeeded, so a failure leaves the task's ID as it
    // was.
    inst->SetID(instId);
    return true;
}
