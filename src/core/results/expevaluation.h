#pragma once

#include "core/results/exportoptions.h"

#include <vector>

class TInst;

namespace sheetio {
struct SheetDoc;
}

// Where one mark subject's balancing blocks stand on the evaluation sheet: the number of
// parameter columns of each side and the first and last of them (-1 when the side has none).
struct TMSubjectMEExcelAbout
{
    int 高分段落数 = 0;
    int col高分段落起始 = -1;
    int col高分段落截止 = -1;
    int 低分段落数 = 0;
    int col低分段落起始 = -1;
    int col低分段落截止 = -1;
};

// Writer of the evaluation sheet "分班结果评估": one row per class with its size, subject
// averages, balancing segment and division value counts, then the whole grade, the mean
// deviation and the largest difference; below the table the facts that let the run be
// repeated (seed, digest of the input workbook, program version, the settings line of
// TDivisionSettings) and the changes made by hand after the division, one line each.
//
// Columns: 0 frame, 1 class, 2 size, 3..S+2 subjects, then the P balancing columns of the
// count-style subjects and the T columns of the evaluated division values; the last column
// is L = S + P + T + 2. Rows: 0 title, 1-2 headers, 3..B+2 classes, B+3 "全体", B+4 "各班均差",
// B+5 "最大相差", B+6 frame, B+7.. reproducibility lines, then the changes.
class TEXP分班结果评估
{
public:
    // The sheet is not owned; it must outlive the writer.
    TEXP分班结果评估(const TInst& inst, sheetio::SheetDoc* sheet, const TExportOptions& options)
        : FInst(inst), FOptions(options), SHEET(sheet)
    {
    }
    void doCells();

    // Filled by doCells, one per mark subject in subject order.
    const std::vector<TMSubjectMEExcelAbout>& MSubjectMEExcelAbouts() const { return FMEExcelAbouts; }
    int BalancingColumnCount() const { return FP; } // P
    int DivisionColumnCount() const { return FT; }  // T
    int LastCol() const { return FL; }              // L
    // The first row of the reproducibility lines.
    int FirstReproRow() const { return FFirstReproRow; }
    // The last row written.
    int LastRow() const { return FLastRow; }

    // The reproducibility lines written below the table, "label：value" each: the seed (a
    // clock seed is marked "（时钟）"), the SHA-256 of the imported bytes and the version.
    static QString SeedLine(const TExportOptions& options);
    static QString DigestLine(const QString& inputDigest);
    static QString VersionLine(const TExportOptions& options);

private:
    const TInst& FInst;
    TExportOptions FOptions;
    std::vector<TMSubjectMEExcelAbout> FMEExcelAbouts;
    int FP = 0;
    int FT = 0;
    int FL = 0;
    int FFirstReproRow = 0;
    int FLastRow = 0;

public:
    sheetio::SheetDoc* SHEET;
};
