#pragma once

#include "core/division/enums.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TStudentFieldInfo;
class TXMTable;
class TXMap;

// One failed cell of a row: which field, and why, with the value ("为空", "“20”不是本任务的班级
// （1–12）", "“—”不是分数", "1e308超出范围（±1,000,000,000）").
struct TRecordFinding
{
    TStudentFieldKind Kind = sfkXingming;     // sfkXingming, sfkBWK, sfkWantBan or sfkMSubjectDK
    const TStudentFieldInfo* Field = nullptr; // the mark column's field; null for the other kinds
    QString Label; // "姓名", "预设标识", "预设班级" or the mark column's title
    QString Cause;
};

// The check of one student row (the table's current row when created): name, preset marker,
// preset class against the class names, and every mark column. Division values are free text.
class TXMRecordChecker
{
public:
    TXMRecordChecker(const QStringList& banNames, const TXMTable& xmTable);

    bool Xingming = true; // the name is not empty (a row of other cells only is no student)
    bool BWK = true;
    bool WantBan = true;
    std::vector<bool> MSubjectDKs; // per mark column of the map, in map order
    std::vector<bool> DSubjects;   // per division column of the map

    bool GetOK() const;
    // " 姓名", " 预设标识", " 预设班级(注意不要超出范围)" and " <title>" per failed mark column, in
    // that order.
    QString GetErrorString() const;
    // The failed cells in the order of GetErrorString.
    const std::vector<TRecordFinding>& Findings() const { return FFindings; }
    // GetErrorString followed by what is wrong: "：" and the cause of the one failed cell, or the
    // causes of several, each after its label ("预设标识：“必须”不是“限定”或“优先”；语文：…").
    // Empty when the row passed.
    QString GetFindingText() const;

private:
    void Check();
    QStringList FBanNames;
    std::vector<TRecordFinding> FFindings;
    const TXMTable& FXMTable;
    const TXMap& FXMap;
};

// The check of every row of a student table; ErrorText holds one line per failed row: "第n条:",
// the row's error string and its causes (TXMRecordChecker::GetFindingText), such as
// "第3条: 预设班级(注意不要超出范围)：“20”不是本任务的班级（1–12）".
class TXMDataChecker
{
public:
    // Checks every row in table order; the table's current row is restored afterwards.
    TXMDataChecker(const QStringList& banNames, TXMTable& xmTable);

    std::vector<std::unique_ptr<TXMRecordChecker>> Records; // one per row, in row order
    std::vector<TXMRecordChecker*> ErrorRecords;            // those that failed (not owned)
    std::vector<int> ErrorRows;                             // their rows (0-based), parallel
    QStringList ErrorText;
    bool BWKAllOK = true;
    bool WantBanAllOK = true;

    bool GetOk() const { return ErrorRecords.empty(); }
};

// "（1–12）" for classes named 1 to N, else the names ("（一班、二班、三班）"; of many classes the first
// three, "…" and the last), for a finding about a preset class.
QString BanNamesRangeText(const QStringList& banNames);
