#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TXMTable;
class TXMap;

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

private:
    void Check();
    QStringList FBanNames;
    const TXMTable& FXMTable;
    const TXMap& FXMap;
};

// The check of every row of a student table; ErrorText holds one "第n条:…" line per failed row.
class TXMDataChecker
{
public:
    // Checks every row in table order; the table's current row is restored afterwards.
    TXMDataChecker(const QStringList& banNames, TXMTable& xmTable);

    std::vector<std::unique_ptr<TXMRecordChecker>> Records; // one per row, in row order
    std::vector<TXMRecordChecker*> ErrorRecords;            // those that failed (not owned)
    QStringList ErrorText;
    bool BWKAllOK = true;
    bool WantBanAllOK = true;

    bool GetOk() const { return ErrorRecords.empty(); }
};
