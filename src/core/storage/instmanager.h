#pragma once

#include "core/storage/instregister.h"

#include <QString>

#include <memory>
#include <vector>

class TInst;
class TProgress;

// Owns every open task. One manager exists while the program runs; removing a task from it
// frees the task.
class TInstManager
{
public:
    TInstManager();
    ~TInstManager();
    TInstManager(const TInstManager&) = delete;
    TInstManager& operator=(const TInstManager&) = delete;

    const std::vector<std::unique_ptr<TInst>>& Insts() const { return FInsts; }

    // A new, empty task with the shared check book (TheCKBook(), which may raise
    // "Error:TheCKBook") and the current user's preferences (the built-in ones before
    // sign-in); appended to Insts.
    TInst* NewInst();
    // Takes a task made elsewhere (a task file read from disk) and appends it to Insts; returns it,
    // or null when inst is null.
    TInst* AdoptInst(std::unique_ptr<TInst> inst);
    // Takes the task out of Insts and frees it; a task the manager does not own is left alone.
    void RemoveInst(const TInst* inst);

    // Registers a created, filled task (see TryRegisterInst): its brief, class count, segment
    // basis, total subject's balancing style and reading flag, and each student's name and
    // mark in the total subject. On success the task's ID and instId take the identifier;
    // instId is also filled when only the student copy failed (for the log note).
    // With dialogIfNotOk the failure messages are shown.
    bool TrySaveNewInstToDB(TInst* inst, QString& instId, bool dialogIfNotOk, TProgress* progress = nullptr);

    // What the register keeps of a task, with the signed-in user's code.
    static TInstRegistration RegistrationOf(const TInst& inst, const QString& userCode);

private:
    std::vector<std::unique_ptr<TInst>> FInsts;
};
