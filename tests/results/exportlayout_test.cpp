// The look of the exported workbook as independent readers see it: xlrd for .xls, openpyxl
// for .xlsx (the reader scripts of the workbook writer tests).

#include "core/results/exporter.h"

#include "resulttestutil.h"
#include "sheetio/bookoracle.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

using namespace resulttest;
using bookoracle::Oracle;

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

// One sheet as the reader reports it.
struct OSheet
{
    QString Name;
    // Keyed by row and column, both counted from 0. A cell the reader did not report has no entry,
    // which is how ExpectLook tells a missing cell from an unstyled one.
    std::map<std::pair<int, int>, QJsonObject> Cells;
    std::set<std::vector<int>> Merges; // {row1, col1, row2, col2}
    // Keyed by the row number as decimal text ("0", "1", ...), with the height under "points" and
    // the flag under "custom". Cols is keyed the same way but holds plain pixel widths.
    QJsonObject Rows;
    QJsonObject Cols;
    Oracle Reader;

    // Both corners of a merge belong to it, and its top left cell does not count as covered
    // because it carries the look. With the merge {1, 3, 2, 3}, cell (2, 3) is covered and cell
    // (1, 3) is not.
    bool Covered(int r, int c) const
    {
        for (const auto& m : Merges)
            if (r >= m[0] && r <= m[2] && c >= m[1] && c <= m[3] && !(r == m[0] && c == m[1]))
                return true;
        return false;
    }
    // openpyxl drops the look of the covered cells of a merged area; skip those there.
    bool Checkable(int r, int c) const { return Reader != Oracle::Openpyxl || !Covered(r, c); }
    // An unreported cell comes back as an empty object, so callers can chain key lookups on the
    // result without testing it first.
    QJsonObject Cell(int r, int c) const
    {
        auto it = Cells.find({r, c});
        return it == Cells.end() ? QJsonObject() : it->second;
    }
};

// Turns the reader's JSON into maps that can be asked by position. Absent keys turn into empty
// strings, zeros or empty objects here, so a malformed report shows up later as failed
// expectations and not in this function.
OSheet ToSheet(const QJsonObject& s, Oracle reader)
{
    OSheet out;
    out.Reader = reader;
    out.Name = s[QStringLiteral("name")].toString();
    for (const QJsonValue& v : s[QStringLiteral("cells")].toArray()) {
        const QJsonObject c = v.toObject();
        out.Cells[{c[QStringLiteral("r")].toInt(), c[QStringLiteral("c")].toInt()}] = c;
    }
    for (const QJsonValue& v : s[QStringLiteral("merges")].toArray()) {
        const QJsonArray m = v.toArray();
        out.Merges.insert({m[0].toInt(), m[1].toInt(), m[2].toInt(), m[3].toInt()});
    }
    out.Rows = s[QStringLiteral("rows")].toObject();
    out.Cols = s[QStringLiteral("cols")].toObject();
    return out;
}

std::string Where(const OSheet& s, int r, int c)
{
    return S(s.Name) + "!R" + std::to_string(r) + "C" + std::to_string(c);
}

// The readers describe bold in two ways, as a flag or as a font weight of 700, and either one
// counts. A cell with neither key reads as not bold.
bool Bold(const QJsonObject& cell)
{
    const QJsonObject font = cell[QStringLiteral("font")].toObject();
    return font[QStringLiteral("bold")].toBool() || font[QStringLiteral("weight")].toInt() == 700;
}

// What a cell must show; unset fields are not checked.
struct Look
{
    std::optional<QString> Font = std::nullopt;
    std::optional<double> Size = std::nullopt;
    std::optional<bool> IsBold = std::nullopt;
    std::optional<QString> H = std::nullopt;
    std::optional<QString> V = std::nullopt;
    std::optional<bool> Wrap = std::nullopt;
    // Only the sides listed here are compared. To demand that a side has no line, list it with
    // "none"; leaving it out accepts whatever is there.
    std::map<QString, QString> Borders = {}; // side -> line
};

// The ASSERT on a missing cell leaves only this helper, so the caller's loop goes on and reports
// the other cells as well. Cells that may be absent have to be filtered out by the caller first.
void ExpectLook(const OSheet& s, int r, int c, const Look& want)
{
    if (!s.Checkable(r, c))
        return;
    const QJsonObject cell = s.Cell(r, c);
    const std::string where = Where(s, r, c);
    ASSERT_FALSE(cell.isEmpty()) << where << " missing";
    const QJsonObject font = cell[QStringLiteral("font")].toObject();
    if (want.Font) {
        EXPECT_EQ(S(font[QStringLiteral("name")].toString()), S(*want.Font)) << where;
    }
    if (want.Size) {
        EXPECT_DOUBLE_EQ(font[QStringLiteral("size")].toDouble(), *want.Size) << where;
    }
    if (want.IsBold) {
        EXPECT_EQ(Bold(cell), *want.IsBold) << where;
    }
    if (want.H) {
        EXPECT_EQ(S(cell[QStringLiteral("h")].toString()), S(*want.H)) << where;
    }
    if (want.V) {
        EXPECT_EQ(S(cell[QStringLiteral("v")].toString()), S(*want.V)) << where;
    }
    if (want.Wrap) {
        EXPECT_EQ(cell[QStringLiteral("wrap")].toBool(), *want.Wrap) << where;
    }
    const QJsonObject borders = cell[QStringLiteral("borders")].toObject();
    // A side that the report lacks reads as an empty string, which differs from "none", so the
    // reader has to name each side that is compared.
    for (const auto& [side, line] : want.Borders)
        EXPECT_EQ(S(borders[side].toString()), S(line)) << where << " " << S(side);
}

// A row absent from the report gives 0 points and no custom flag, so it fails here as well. The
// flag is needed besides the height because a fitted row can report a height too.
void ExpectRowPoints(const OSheet& s, int row, double points)
{
    const QJsonObject r = s.Rows[QString::number(row)].toObject();
    EXPECT_DOUBLE_EQ(r[QStringLiteral("points")].toDouble(), points) << S(s.Name) << " row " << row;
    EXPECT_TRUE(r[QStringLiteral("custom")].toBool()) << S(s.Name) << " row " << row;
}

const QString Thin = QStringLiteral("thin");
const QString Medium = QStringLiteral("medium");
const QString None = QStringLiteral("none");
const QString Center = QStringLiteral("center");
const QString SongTi = QStringLiteral("宋体");

struct Case
{
    Shape TaskShape;
    Oracle Reader;
};

std::ostream& operator<<(std::ostream& os, const Case& c)
{
    return os << ShapeName(c.TaskShape) << "_" << bookoracle::OracleName(c.Reader);
}

class ExportLayout : public ::testing::TestWithParam<Case>
{
protected:
    // A skip or a failed ASSERT in SetUp keeps the test body from running, so the tests may use
    // inst and sheets without checking them. The file extension follows the reader, since each one
    // opens only its own format.
    void SetUp() override
    {
        if (!bookoracle::Available(GetParam().Reader))
            GTEST_SKIP() << bookoracle::OracleName(GetParam().Reader) << " is not installed";
        ASSERT_TRUE(dir.isValid());
        inst = MakeDividedTask(GetParam().TaskShape);
        const QString path =
            dir.filePath(bookoracle::IsXlsOracle(GetParam().Reader) ? QStringLiteral("out.xls")
                                                                    : QStringLiteral("out.xlsx"));
        QString error;
        ASSERT_TRUE(TryExportInstResult(*inst, path, TExportOptions(), false, &error)) << S(error);
        const std::optional<QJsonObject> report = bookoracle::Read(GetParam().Reader, path);
        ASSERT_TRUE(report.has_value());
        for (const QJsonValue& v : (*report)[QStringLiteral("sheets")].toArray())
            sheets.push_back(ToSheet(v.toObject(), GetParam().Reader));
        // The two extra sheets are the whole list in front and the evaluation at the back, with
        // the classes between them in order. With 4 classes there are 6 sheets and class b is
        // sheet b + 1.
        ASSERT_EQ(static_cast<int>(sheets.size()), inst->Bans().Count() + 2);
    }

    QTemporaryDir dir;
    std::unique_ptr<TInst> inst;
    std::vector<OSheet> sheets;
};

} // namespace

TEST_P(ExportLayout, WholeList)
{
    const OSheet& s = sheets.front();
    // The last column index, not a count: columns 0 and 1 stand before the subjects. With 3 mark
    // subjects, 2 division subjects and 1 note it is 7, so the sheet has columns 0 to 7.
    const int lastCol = 1 + inst->MSubjects().Count() + inst->DSubjects().Count() + inst->Notes().Count();
    const int students = inst->Students().GetNOS();
    ExpectRowPoints(s, 0, 107);
    for (int c = 0; c <= lastCol; ++c)
        ExpectLook(s, 0, c, {.Font = SongTi, .Size = 11, .IsBold = true});
    for (int r = 1; r <= students; ++r) {
        ExpectLook(s, r, 0, {.Size = 11, .IsBold = true});
        ExpectLook(s, r, 1, {.Size = 10, .IsBold = false});
    }
    // Only the title row has a height of its own (the tenth row included).
    if (GetParam().Reader == Oracle::Xlrd) {
        // Xlrd keeps set and fitted heights apart, so the custom flag has to be true for row 0 and
        // false for each other reported row.
        for (auto it = s.Rows.constBegin(); it != s.Rows.constEnd(); ++it)
            EXPECT_EQ(it->toObject()[QStringLiteral("custom")].toBool(), it.key() == QStringLiteral("0"))
                << "row " << S(it.key());
    } else { // openpyxl counts fitted heights as set: the tenth row must be fitted like the others
        const double fitted = s.Rows[QStringLiteral("1")].toObject()[QStringLiteral("points")].toDouble();
        EXPECT_LT(fitted, 107);
        for (auto it = s.Rows.constBegin(); it != s.Rows.constEnd(); ++it)
            if (it.key() != QStringLiteral("0")) {
                EXPECT_DOUBLE_EQ(it->toObject()[QStringLiteral("points")].toDouble(), fitted)
                    << "row " << S(it.key());
            }
    }
    EXPECT_TRUE(s.Merges.empty());
}

TEST_P(ExportLayout, ClassSheets)
{
    // One less than on the whole list, because only column 0 stands before the subjects here.
    const int lastCol = inst->MSubjects().Count() + inst->DSubjects().Count() + inst->Notes().Count();
    for (int b = 0; b < inst->Bans().Count(); ++b) {
        const OSheet& s = sheets[static_cast<std::size_t>(b + 1)];
        EXPECT_EQ(s.Name, inst->Bans()[b]->Name());
        // Students fill rows 1 to n and the summary of the class follows in row n + 1. A class of
        // 40 has its header in row 0 and its summary in row 41.
        const int n = inst->Bans()[b]->NOS();
        ExpectRowPoints(s, 0, 200);
        for (int c = 0; c <= lastCol; ++c) {
            ExpectLook(s, 0, c, {.IsBold = true});
            ExpectLook(s, n + 1, c, {.IsBold = true});
        }
        for (int r = 1; r <= n; ++r)
            ExpectLook(s, r, 0, {.IsBold = false});
        EXPECT_EQ(S(s.Cell(n + 1, 0)[QStringLiteral("value")].toString()), "全班");
        EXPECT_TRUE(s.Merges.empty());
    }
}

TEST_P(ExportLayout, EvaluationSheet)
{
    const OSheet& s = sheets.back();
    EXPECT_EQ(s.Name, QStringLiteral("分班结果评估"));
    // The trailing underscore keeps this count from hiding the string helper S, which is still
    // called further down.
    const int S_ = inst->MSubjects().Count();
    const int B = inst->Bans().Count();
    const int P = static_cast<int>(CountStyleMexparas(*inst).size());
    const int T = static_cast<int>(EvaluatedDivisionItems(*inst).size());
    // The last column inside the frame. Column 0 is the margin, 1 the class, 2 its size, then come
    // the subjects and the blocks. With S_ = 3, P = 4 and T = 2, L is 11: subjects in 3 to 5,
    // parameter blocks in 6 to 9, division items in 10 and 11.
    const int L = S_ + P + T + 2;

    // Merges: title, 班级, 人数, each subject over two rows, each block of two or more columns.
    std::set<std::vector<int>> merges{{0, 1, 0, L}, {1, 1, 2, 1}, {1, 2, 2, 2}};
    for (int i = 0; i < S_; ++i)
        merges.insert({1, 3 + i, 2, 3 + i});
    // Walks the block columns from left to right, in the order the sheet must have them: high and
    // low side of each subject, then the division subjects.
    int col = S_ + 3;
    for (int i = 0; i < S_; ++i) {
        const TMSubject* subject = inst->MSubjects()[i];
        // In this style the subject has no parameter columns, so col must not move for it either.
        // Otherwise each later block would be expected too far to the right.
        if (subject == inst->neoZKMSubject() && inst->PVStyleZK() == pvs拟值)
            continue;
        for (TMextremeKind kind : {meH, meL}) {
            const int n = subject->MextremeHLSides(kind)->Mexparas().Count();
            if (n > 1)
                merges.insert({1, col, 1, col + n - 1});
            // Advances by the block's width even when nothing was merged. A block of 3 starting at
            // column 6 gives the merge {1, 6, 1, 8} and moves col to 9; a block of 1 moves it by
            // one without a merge.
            col += n;
        }
    }
    for (int j = 0; j < inst->DSubjects().Count(); ++j) {
        int n = 0;
        // The comparison adds 1 for each item of this subject. The items of one subject are
        // expected side by side, with the subjects in the order of DSubjects().
        for (const TDivisionItem* d : EvaluatedDivisionItems(*inst))
            n += d->DSubject() == inst->DSubjects()[j];
        if (n > 1)
            merges.insert({1, col, 1, col + n - 1});
        col += n;
    }
    // Ties the widths walked block by block to the totals P and T, so that a block counted in one
    // place and not in the other is noticed.
    EXPECT_EQ(col, L + 1);
    EXPECT_EQ(s.Merges, merges);

    // Sizes in pixels: rows 60, 25, 50; columns 20, 75, 30, subjects 60, blocks 25.
    ExpectRowPoints(s, 0, 45);
    // A pixel is three quarters of a point here: 25 pixels give 18.75 points and 50 give 37.5.
    ExpectRowPoints(s, 1, 18.75);
    ExpectRowPoints(s, 2, 37.5);
    std::map<int, int> widths{{0, 20}, {1, 75}, {2, 30}};
    for (int c = 3; c <= S_ + 2; ++c)
        widths[c] = 60;
    for (int c = S_ + 3; c <= L; ++c)
        widths[c] = 25;
    // Equal sizes mean that no further column has a width of its own. The -1 below makes a missing
    // column differ from each expected width.
    EXPECT_EQ(s.Cols.size(), static_cast<qsizetype>(widths.size()));
    for (const auto& [c, px] : widths)
        EXPECT_EQ(s.Cols[QString::number(c)].toInt(-1), px) << "column " << c;

    // Title.
    EXPECT_EQ(S(s.Cell(0, 1)[QStringLiteral("value")].toString()), "【ZebClient分班】结果评估");
    for (int c = 1; c <= L; ++c)
        ExpectLook(s, 0, c,
                   {.Font = QStringLiteral("黑体"),
                    .Size = 18,
                    .IsBold = true,
                    .H = Center,
                    .V = Center,
                    .Borders = {{QStringLiteral("bottom"), Medium}}});

    // The medium frame, drawn on the cells around (1,1)-(L,B+5).
    for (int r = 1; r <= B + 5; ++r) {
        ExpectLook(s, r, 0, {.Borders = {{QStringLiteral("right"), Medium}}});
        ExpectLook(s, r, L + 1, {.Borders = {{QStringLiteral("left"), Medium}}});
    }
    // The bottom edge of the frame is likewise stored on the row below it. The top edge is the
    // bottom line of the title, checked above.
    for (int c = 1; c <= L; ++c)
        ExpectLook(s, B + 6, c, {.Borders = {{QStringLiteral("top"), Medium}}});

    // Header rows: thin lines inside and below; wrapped text; the class and subject titles
    // 宋体 14 bold, the block titles 宋体 12 bold and the parameter titles 宋体 8 bold.
    for (int r = 1; r <= 2; ++r) {
        for (int c = 1; c <= L; ++c) {
            // The sides that face the frame must be "none", because the medium line belongs to the
            // neighbouring cell: left at column 1, right at column L and top in row 1.
            Look look{.V = Center,
                      .Wrap = true,
                      .Borders = {{QStringLiteral("left"), c > 1 ? Thin : None},
                                  {QStringLiteral("right"), c < L ? Thin : None},
                                  {QStringLiteral("top"), r == 2 ? Thin : None},
                                  {QStringLiteral("bottom"), Thin}}};
            look.H = Center;
            look.Font = SongTi;
            look.IsBold = true;
            // Class, size and subject columns use 14 in both rows, since they are merged
            // downwards. Right of them row 1 holds the block titles in 12 and row 2 the parameter
            // titles in 8.
            look.Size = c <= S_ + 2 ? 14 : r == 1 ? 12 : 8;
            ExpectLook(s, r, c, look);
        }
    }

    // Body: subject figures left aligned 宋体 10, block figures centered 宋体 10, the class
    // column and the size column centered 宋体 12; the row "各班均差" bold throughout.
    for (int r = 3; r <= B + 5; ++r) {
        for (int c = 1; c <= L; ++c) {
            // With 4 classes the body runs from row 3 to row 9 and row 8 is the bold one. Beyond
            // column 2 the last two body rows are checked for boldness only.
            Look look{.IsBold = r == B + 4};
            if (c <= 2) {
                look.Font = SongTi;
                look.Size = 12;
                look.H = Center;
            } else if (r <= B + 3) {
                look.Font = SongTi;
                look.Size = 10;
                look.H = c <= S_ + 2 ? QStringLiteral("left") : Center;
            }
            // Not every body position has to hold a cell, and ExpectLook fails on a missing one,
            // so only reported cells are passed on.
            if (s.Cells.count({r, c}))
                ExpectLook(s, r, c, look);
        }
    }
    // Also takes in the margin columns 0 and L + 1, which the body loop leaves out.
    for (int c = 0; c <= L + 1; ++c)
        if (s.Cells.count({B + 4, c}))
            ExpectLook(s, B + 4, c, {.IsBold = true});

    // The reproducibility lines below the frame.
    for (int r = B + 7; r <= B + 9; ++r)
        ExpectLook(s, r, 1, {.Font = SongTi, .Size = 10, .IsBold = false, .H = QStringLiteral("left")});
}

INSTANTIATE_TEST_SUITE_P(
    Tasks, ExportLayout,
    ::testing::Values(Case{Shape::Full, Oracle::Xlrd}, Case{Shape::Full, Oracle::Openpyxl},
                      Case{Shape::NoMarks, Oracle::Xlrd}, Case{Shape::NoMarks, Oracle::Openpyxl},
                      Case{Shape::Niezhi, Oracle::Xlrd}, Case{Shape::Niezhi, Oracle::Openpyxl}),
    [](const ::testing::TestParamInfo<Case>& info) {
        std::ostringstream os;
        os << info.param;
        return os.str();
    });
