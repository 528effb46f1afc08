#pragma once

#include "gui/results/forminststudentlist.h"

// One class's view (the tab captioned with the class's name): the class's students in the class's order
// once the task is divided, none before. Made on first show; made after a division it shows the class at
// once.
class TFormInstBan : public TFormInstStudentList
{
    Q_OBJECT

public:
    TFormInstBan(TInstDocument* doc, TBan* ban, QWidget* parent = nullptr);

    TBan* Ban() const { return FBan; }

    void DoOfUnExecuted() override;
    void DoOfExecuted() override;
    void DoAfter已决学生调班(TStudent* student1, TStudent* student2) override;

private:
    TBan* FBan;
};
