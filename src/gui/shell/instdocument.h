#pragma once

#include "division/enums.h"

#include <QObject>
#include <QUndoStack>

#include <memory>

class TInst;
class TMSubject;
class TMexparasPlan;
class TSansPlan;
class TStudent;
class TProgress;

// The five values of the refine dialog, in its row order.
struct TPC0EValues
{
    double Maverage = 1.0;
    double MextremeH = 1.0;
    double MextremeL = 1.0;
    double DivisionItem = 1.0;
    double San = 1.0;
};

// One open task as the desktop program sees it: the only way the interface changes the task, and the
// announcer of every change. Views read the task through Inst() (const) and listen to the signals;
// dialogs edit copies and hand the result to one of the functions below.
//
// The task itself belongs to the task manager; the document refers to it and lives as long as its tab.
// Hand exchanges and plan/coefficient changes are pushed on UndoStack(); a division or a cleared result
// empties it (the exchanges it holds refer to a placement that no longer exists).
class TInstDocument : public QObject
{
    Q_OBJECT

public:
    explicit TInstDocument(TInst* inst, QObject* parent = nullptr);
    ~TInstDocument() override;

    const TInst& Inst() const;
    // For the few callers that must pass the task to a core function taking TInst& without changing it
    // (trial previews restore what they move); anything that changes the task goes through the functions
    // below.
    TInst& MutableInstForPreview();

    QUndoStack* UndoStack() const;

    // Runs the division (the caller has made the checks, asked its questions and shows the progress
    // window). On failure the placements of the run are cleared and the task is left not divided;
    // *error receives the core's reason. Emits Executed() on success, UnExecuted() on failure.
    bool Divide(int tripLimit, TProgress* progress, QString* error = nullptr);
    // Clears the division result (nothing when not divided); emits UnExecuted().
    void ClearResult();
    // Exchanges two settled students of different classes by hand; false (and nothing changed) when the
    // core refuses. Undoable; emits Exchanged().
    bool ExchangeSettled(TStudent* s1, TStudent* s2);

    // Applies a segment plan of one subject and side, announced by BeforeMexparasChange and
    // AfterMexparasChange.
    void ApplyMexparasPlan(TMSubject* subject, TMextremeKind side, TMexparasPlan& plan);
    // Applies a dispersion-group plan; emits SansChanged().
    void ApplySansPlan(TSansPlan& plan);
    // Sets the priority coefficients (the wish coefficient becomes 1.0); undoable; emits PC0EChanged().
    void SetPC0E(const TPC0EValues& values);
    TPC0EValues PC0E() const;

signals:
    void UnExecuted();
    void Executed();
    void BeforeMexparasChange(TMSubject* subject, TMextremeKind side);
    void AfterMexparasChange(TMSubject* subject, TMextremeKind side);
    void Exchanged(TStudent* student1, TStudent* student2);
    void SansChanged();
    void PC0EChanged();

private:
    TInst* FInst;
    std::unique_ptr<QUndoStack> FUndoStack;
};
