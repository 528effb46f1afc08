#pragma once

#include "core/balancing/san.h"

#include <QDialog>

class TInst;
class QListWidget;

// "互斥分散组成员": edits a copy of one group's member list. "移入组员" adds students picked in
// "选择学生" at their sorted places, "移出组员" removes the selected members; "确定" refuses a group
// of fewer than two members. The caller takes Info() over only when the dialog was accepted.
class TFMSan : public QDialog
{
    Q_OBJECT

public:
    // inst gives the students and must outlive the dialog; model is copied.
    TFMSan(const TInst& inst, const TSanInfo& model, QWidget* parent = nullptr);

    const TSanInfo& Info() const { return FInfo; }

    // SN1 followed by the name, as the member list shows a student.
    static QString MemberText(const TStudent* s);

public slots:
    void accept() override;

private:
    void MoveIn();
    void MoveOut();

    const TInst& FInst;
    TSanInfo FInfo;
    QListWidget* FList;
};
