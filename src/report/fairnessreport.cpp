/*
 * Lays out a report on a finished class division as A4 pages and writes it as a PDF.
 * WriteFairnessReport checks the preconditions and opens the file; PaintFairnessReport then paints
 * the report twice, first into a scratch PDF to count pages, then on the real device with the
 * total. PaintPages runs the parts in reading order on one canvas whose position they share and
 * move down, so the order of calls is the order on paper. Tables and charts take their figures
 * from statistics collected at the start of a pass, while the class lists read the task directly.
 */
#include "report/fairnessreport.h"

#include "report/reportcanvas.h"
#include "report/reportcharts.h"

#include "core/balancing/dsubject.h"
#include "core/balancing/msubject.h"
#include "core/balancing/san.h"
#include "core/division/ban.h"
#include "core/division/evbook.h"
#include "core/division/inst.h"
#include "core/results/chartfigures.h"
#include "core/results/divisionsettings.h"
#include "core/results/expevaluation.h"
#include "core/results/resultstatistics.h"
#include "core/results/resultwarnings.h"
#include "sheetio/booksave.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using TColumn = TReportCanvas::TColumn;

// Six significant digits without trailing zeros: 85.50 prints as "85.5" and 90 as "90", but
// 1234567 would turn into "1.23457e+06".
QString Mark(double v)
{
    return QString::number(v, 'g', 6);
}

QString YesNo(bool v)
{
    return v ? QStringLiteral("是") : QStringLiteral("否");
}

// The division subject that holds the students' sex, by its name; null when none.
const TDSubject* SexSubject(const TInst& inst)
{
    for (int d = 0; d < inst.DSubjects().Count(); ++d)
        if (inst.DSubjects()[d]->Name() == QStringLiteral("性别"))
            return inst.DSubjects()[d];
    return nullptr;
}

void TaskPart(TReportCanvas& c, const TInst& inst, const TReportOptions& o)
{
    c.Heading(QStringLiteral("【%1分班】分班报告").arg(o.Export.BrandName), 16);
    const TUserPrefs& p = inst.Prefs();
    c.Paragraph(QStringLiteral("任务：%1").arg(inst.TaskBrief()), 10.5, true);
    // The user code is filled in last, so a percent sign in it cannot be taken for a later
    // placeholder.
    c.Paragraph(QStringLiteral("日期：%1　学生：%2名　班级：%3个　分班者：%4")
                    .arg(o.Date.toString(QStringLiteral("yyyy年M月d日")))
                    .arg(inst.Students().GetNOS())
                    .arg(inst.Bans().Count())
                    .arg(o.UserCode.isEmpty() ? QStringLiteral("未记录") : o.UserCode));
    // The four values go in with one arg() call, so placeholders inside a value are not replaced.
    // Polishing counts as on only with a budget above 0; enabled with a budget of 0 it reads as
    // off.
    c.Paragraph(QStringLiteral("均衡设置：总分%1均衡，分段依据%2，同音姓名分散：%3，精细优化：%4")
                    .arg(PVStyleToString(inst.PVStyleZK()), PBStyleToString(inst.PBStyle()),
                         YesNo(inst.XingmingYinEnabled()),
                         p.PolishEnabled && p.PolishBudget > 0
                             ? QStringLiteral("开（%1次）").arg(p.PolishBudget)
                             : QStringLiteral("关")));
    c.Skip(2);
}

void StatisticsPart(TReportCanvas& c, const TResultStatistics& st)
{
    c.Heading(QStringLiteral("各班录取情况统计"), 12);
    const std::size_t S = st.MSubjects.size();
    const std::size_t T = st.DivisionItems.size();
    // Two fixed columns, then one per subject and one per division item: 5 subjects and 4 items
    // make 11. Columns are at most 22 wide and shrink together when that would overrun the page.
    const double n = static_cast<double>(2 + S + T);
    const double width = std::min(22.0, TReportCanvas::ContentWidth / n);
    std::vector<TColumn> columns{{QStringLiteral("班级"), width, Qt::AlignHCenter},
                                 {QStringLiteral("人数"), width, Qt::AlignHCenter}};
    for (const TMSubjectFigures& f : st.MSubjects)
        columns.push_back({f.MSubject->Name(), width, Qt::AlignRight});
    for (const TDivisionFigures& d : st.DivisionItems)
        columns.push_back(
            {d.DSubject->Name() + QStringLiteral("·") + d.DivisionItem->Division(), width, Qt::AlignRight});
    std::vector<QStringList> rows;
    // BanNames, BanNOS, ClassAverages and ClassAmounts are parallel: index b must mean the same
    // class in each, so any reordering has to move them together.
    for (qsizetype b = 0; b < st.BanNames.size(); ++b) {
        QStringList row{st.BanNames[b], QString::number(st.BanNOS[static_cast<std::size_t>(b)])};
        // Rounded to three places before printing, so the formatting only pads, as from 72.5 to
        // "72.500", and adds no rounding of its own.
        for (const TMSubjectFigures& f : st.MSubjects)
            row << QString::number(RoundHalfEvenTo(f.ClassAverages[static_cast<std::size_t>(b)], 3), 'f', 3);
        for (const TDivisionFigures& d : st.DivisionItems)
            row << QString::number(d.ClassAmounts[static_cast<std::size_t>(b)], 'f', 0);
        rows.push_back(row);
    }
    // These summary rows fill only the first 2 + S cells and stop before the division items, so
    // the table receives rows shorter than its column list.
    QStringList all{QStringLiteral("全体"), QString()}, ad{QStringLiteral("各班均差"), QString()},
        diff{QStringLiteral("最大相差"), QString()};
    for (const TMSubjectFigures& f : st.MSubjects) {
        all << QString::number(RoundHalfEvenTo(f.Maverage, 3), 'f', 3);
        ad << FormatFigure00(f.AD);
        diff << FormatFigure00(f.MaxDifference);
    }
    rows.push_back(all);
    rows.push_back(ad);
    rows.push_back(diff);
    // More than ten value columns switch to the smaller type: 6 subjects with 4 items still print
    // at 8, one more item at 6.5.
    c.Table(columns, rows, S + T > 10 ? 6.5 : 8);
}

// Charts stand in a grid: three narrow ones a row (box plots, bars of a few values), or two wide
// ones (a side's many segments).
class TChartGrid
{
public:
    explicit TChartGrid(TReportCanvas& canvas) : C(canvas) {}
    static constexpr double Height = 44;
    static constexpr double Gap = 4;

    // Draws the next chart in the open row. A different perRow closes an unfinished row first,
    // since cells of two widths cannot share one. For a content width of 180, three a row are
    // 57.33 wide and start at 0, 61.33 and 122.67; two a row are 88 wide and start at 0 and 92.
    void Place(int perRow, const std::function<void(double x, double y, double w)>& draw)
    {
        if (FColumn > 0 && perRow != FPerRow)
            EndRow();
        FPerRow = perRow;
        // Room is asked for only at the start of a row; a page change within it would part charts
        // that belong side by side.
        if (FColumn == 0)
            C.Ensure(Height + Gap);
        const double w = (TReportCanvas::ContentWidth - Gap * (perRow - 1)) / perRow;
        draw(C.Left() + FColumn * (w + Gap), C.Y(), w);
        if (++FColumn == perRow)
            EndRow();
    }
    // Moves the canvas below the open row. With no chart in the row it adds no space, so a further
    // call does no harm to the layout.
    void EndRow()
    {
        if (FColumn > 0)
            C.Skip(Height + Gap);
        FColumn = 0;
    }

private:
    TReportCanvas& C;
    int FPerRow = 3;
    // Next free cell, from 0 to FPerRow - 1. While it is above 0, the canvas position is still the
    // top of the open row.
    int FColumn = 0;
};

void ChartsPart(TReportCanvas& c, const TInst& inst, const TResultStatistics& st)
{
    c.Heading(QStringLiteral("图表：各班分数分布与人数"), 12);
    TChartGrid grid(c);
    const double h = TChartGrid::Height;
    // The total first, then every other subject.
    std::vector<const TMSubject*> subjects;
    if (inst.neoZKMSubject())
        subjects.push_back(inst.neoZKMSubject());
    // The total was added above if there is one, so it is passed over here to avoid a second
    // chart.
    for (int i = 0; i < inst.MSubjects().Count(); ++i)
        if (inst.MSubjects()[i] != inst.neoZKMSubject())
            subjects.push_back(inst.MSubjects()[i]);
    for (const TMSubject* subject : subjects) {
        // Subject indexes must match the order of st.MSubjects, so st has to come from this same
        // inst.
        const TMSubjectFigures& f = st.MSubjects[static_cast<std::size_t>(subject->Index())];
        const std::vector<TMarkSpread> spreads = ClassMarkSpreads(inst, *subject);
        // The lambda takes the loop's locals by reference, which holds because Place calls it
        // before returning.
        grid.Place(3, [&](double x, double y, double w) {
            DrawBoxPlots(c, x, y, w, h,
                         QStringLiteral("%1（年级平均 %2）").arg(subject->Name(), FormatFigure00(f.Maverage)),
                         spreads, f.ClassAverages, f.Maverage, st.BanNames);
        });
    }
    // The class sizes stand in the table; a block of a few values is narrow, of many wide.
    const std::vector<TCountBlock> blocks = CountBlocksOf(st);
    // Narrow blocks all come before wide ones: mixed, each change of width would close a row half
    // empty. A block of 4 titles is narrow, one of 5 wide. Starting at 1 leaves out the class
    // sizes.
    for (std::size_t k = 1; k < blocks.size(); ++k)
        if (blocks[k].ItemTitles.size() <= 4)
            grid.Place(3, [&](double x, double y, double w) {
                DrawGroupedBars(c, x, y, w, h, blocks[k], st.BanNames);
            });
    for (std::size_t k = 1; k < blocks.size(); ++k)
        if (blocks[k].ItemTitles.size() > 4)
            grid.Place(2, [&](double x, double y, double w) {
                DrawDeviationBars(c, x, y, w, h, blocks[k], st.BanNames);
            });
    // Needed for a last row that is not full; without it the next heading would be painted over
    // its charts.
    grid.EndRow();
}

// Whether a group's members are spread as far as they can be: no class holds more of them
// than an even share rounded up.
bool Spread(const TSan& san, int classes)
{
    std::vector<int> perClass(static_cast<std::size_t>(classes), 0);
    int n = 0;
    // Members without a class count neither in a class nor in n, so the even share is that of the
    // settled members only.
    for (const TStudent* s : san.Members())
        if (s->SettledBan()) {
            ++perClass[static_cast<std::size_t>(s->SettledBan()->Index())];
            ++n;
        }
    const int most = *std::max_element(perClass.begin(), perClass.end());
    // Integer form of n / classes rounded up. Four members in 3 classes allow (4 + 2) / 3 = 2: a
    // split of 2, 1, 1 passes, 3, 1, 0 does not.
    return most <= (n + classes - 1) / std::max(1, classes);
}

void RequestsPart(TReportCanvas& c, const TInst& inst, const TReportOptions& o)
{
    c.Heading(QStringLiteral("要求与落实"), 12);
    int forced = 0, forcedMet = 0, wished = 0, wishMet = 0;
    QStringList forcedMissed, wishMissed;
    for (const TStudent* s : inst.Students()) {
        // The null test comes first because a student with neither a settled nor a wanted class
        // would otherwise compare as equal.
        const bool met = s->SettledBan() && s->SettledBan() == s->WantBan();
        // The number is filled in first and the three texts together, so a percent sign in a name
        // is not taken for a placeholder.
        const QString who = QStringLiteral("第%1号%2（预设%3，分在%4）")
                                .arg(s->SN1())
                                .arg(s->Xingming(), s->WantBan() ? s->WantBan()->Name() : QString(),
                                     s->SettledBan() ? s->SettledBan()->Name() : QString());
        // Students with another BWK value enter neither count.
        if (s->BWK() == bwkForced) {
            ++forced;
            forcedMet += met ? 1 : 0;
            if (!met)
                forcedMissed << who;
        } else if (s->BWK() == bwkWish) {
            ++wished;
            wishMet += met ? 1 : 0;
            if (!met)
                wishMissed << who;
        }
    }
    c.Paragraph(QStringLiteral("限定学生：%1名，%2")
                    .arg(forced)
                    .arg(forcedMissed.isEmpty() ? QStringLiteral("全部分在预设班级")
                                                : QStringLiteral("%1名未分在预设班级：%2")
                                                      .arg(forcedMissed.size())
                                                      .arg(forcedMissed.join(QStringLiteral("、")))));
    // The unmet number equals the length of wishMissed, as each wish student is either counted in
    // wishMet or listed there.
    c.Paragraph(QStringLiteral("优先学生：%1名，满足%2名，未满足%3名%4")
                    .arg(wished)
                    .arg(wishMet)
                    .arg(wished - wishMet)
                    .arg(wishMissed.isEmpty()
                             ? QString()
                             : QStringLiteral("：") + wishMissed.join(QStringLiteral("、"))));
    int homonym = 0, hand = 0, spread = 0;
    QStringList unspread;
    for (int g = 0; g < inst.Sans().Count(); ++g) {
        // Each origin other than Hand is counted with the homonym groups, so the two numbers add
        // up to the total printed.
        const TSan& san = *inst.Sans()[g];
        (san.Origin() == TSanOrigin::Hand ? hand : homonym) += 1;
        if (Spread(san, inst.Bans().Count()))
            ++spread;
        else {
            QStringList names;
            // Each member is listed with the class it ended in, which shows where the group
            // crowded; a member without a class gets empty brackets.
            for (const TStudent* s : san.Members())
                names << s->Xingming() + QStringLiteral("（") +
                             (s->SettledBan() ? s->SettledBan()->Name() : QString()) + QStringLiteral("）");
            unspread << names.join(QStringLiteral("、"));
        }
    }
    c.Paragraph(QStringLiteral("分散组：%1组（同音姓名%2组，手工%3组），完全分散%4组%5")
                    .arg(inst.Sans().Count())
                    .arg(homonym)
                    .arg(hand)
                    .arg(spread)
                    .arg(unspread.isEmpty()
                             ? QString()
                             : QStringLiteral("；未完全分散：") + unspread.join(QStringLiteral("；"))));
    c.Skip(2);

    c.Heading(QStringLiteral("分班后的手工调班"), 12);
    // This sentence says the published division is the program's own result, so it may appear only
    // when no change is recorded.
    if (o.Export.Changes.empty())
        c.Paragraph(QStringLiteral("无：公布的分班就是程序分班的结果。"));
    for (std::size_t i = 0; i < o.Export.Changes.size(); ++i) {
        const TAfterDivisionChange& ch = o.Export.Changes[i];
        c.Paragraph(QStringLiteral("%1. %2：%3").arg(i + 1).arg(ch.KindText(), ch.Text()));
    }
    c.Skip(2);
}

void RunRecordPart(TReportCanvas& c, const TInst& inst, const TReportOptions& o)
{
    c.Heading(QStringLiteral("运行记录"), 12);
    c.Paragraph(TEXP分班结果评估::VersionLine(o.Export));
    c.Paragraph(TEXP分班结果评估::SeedLine(o.Export));
    c.Paragraph(
        QStringLiteral("名单文件：%1").arg(o.InputName.isEmpty() ? QStringLiteral("未记录") : o.InputName));
    c.Paragraph(TEXP分班结果评估::DigestLine(inst.InputDigest()));
    // The division's own evaluation is the one before the first change made by hand.
    const double now = inst.EVBook().Evaluation();
    const std::vector<TAfterDivisionChange>& changes = o.Export.Changes;
    // Falls back to the present value when there are no changes or the first one carries no
    // earlier evaluation. With 91.2 before the first change and 90.8 now, the line shows 91.2000,
    // then 90.8000 in brackets.
    const double divided =
        !changes.empty() && changes.front().EvaluationBefore ? *changes.front().EvaluationBefore : now;
    c.Paragraph(QStringLiteral("评价值：%1").arg(divided, 0, 'f', 4) +
                (changes.empty() ? QString() : QStringLiteral("（手工调班后%1）").arg(now, 0, 'f', 4)));
    const TPolishOutcome& polish = inst.LastPolish();
    // The polish line ends with the value before any hand change, not the present one, so later
    // moves are not credited to or blamed on polishing.
    if (polish.Ran)
        c.Paragraph(QStringLiteral("精细优化：尝试%1次交换，采纳%2次，评价值由%3提高到%4")
                        .arg(polish.Tried)
                        .arg(polish.Improved)
                        .arg(polish.EvaluationBefore, 0, 'f', 4)
                        .arg(divided, 0, 'f', 4));
    c.Paragraph(TDivisionSettings::FromInst(inst).ToLine(), 7.5);
    c.Skip(1);
    // The text speaks of the seed and settings above, so it must stay after SeedLine and the
    // settings line.
    c.Paragraph(
        QStringLiteral(
            "核对方法：用同一份名单运行 zeb verify 名单文件 结果文件，程序按上面的随机种子和设置重新分班，"
            "并说明结果是否与公布的分班完全相同。"),
        8.5);
}

void ClassPages(TReportCanvas& c, const TInst& inst, const TReportOptions& o)
{
    // Null when the task has no such subject; the column and its cells are then both left out.
    const TDSubject* sex = SexSubject(inst);
    std::vector<TColumn> columns{{QStringLiteral("序号"), 12, Qt::AlignHCenter},
                                 {QStringLiteral("姓名"), 30, Qt::AlignLeft}};
    if (sex)
        columns.push_back({QStringLiteral("性别"), 14, Qt::AlignHCenter});
    if (o.WithMarks)
        for (int i = 0; i < inst.MSubjects().Count(); ++i)
            columns.push_back({inst.MSubjects()[i]->Name(), 14, Qt::AlignRight});
    // Number, name and sex take 12 + 30 + 14 = 56, and each subject with marks adds 14. Two blocks
    // without marks need 56 * 2 + 8 = 120, while three subjects raise that to 98 * 2 + 8 = 204.
    double tableWidth = 0;
    for (const TColumn& col : columns)
        tableWidth += col.Width;
    // Lists without marks stand in two blocks side by side, so that a class fits one page.
    const int blocks = tableWidth * 2 + 8 <= TReportCanvas::ContentWidth ? 2 : 1;
    // Only a single block can be too wide. All columns shrink by the same factor: nine subjects
    // make 182, so a content width of 180 would scale each by 180 / 182.
    if (blocks == 1 && tableWidth > TReportCanvas::ContentWidth)
        for (TColumn& col : columns)
            col.Width *= TReportCanvas::ContentWidth / tableWidth;
    const double rowHeight = 7;
    const double points = 10;
    for (int b = 0; b < inst.Bans().Count(); ++b) {
        const TBan* ban = inst.Bans()[b];
        std::vector<const TStudent*> students;
        for (const TStudent* s : inst.Students())
            if (s->SettledBan() == ban)
                students.push_back(s);
        // Index of the next student to print. It runs on across blocks and pages, which keeps the
        // numbering continuous within a class.
        std::size_t next = 0;
        // The body runs before the test so that a class without students still gets its page, with
        // heading and column titles.
        do {
            c.NewPage();
            c.Heading(QStringLiteral("班级：%1　学生名单（%2人）").arg(ban->Name()).arg(students.size()), 16);
            c.Paragraph(inst.TaskBrief(), 9);
            c.Skip(2);
            const double top = c.Y();
            // One row is taken off for the column titles: a height of 240 gives 34 - 1 = 33
            // students a block. The minimum of 1 makes each page use up at least one student, so
            // the loop ends.
            const int perBlock = std::max(1, static_cast<int>((c.Bottom() - top) / rowHeight) - 1);
            // The first block is drawn even for an empty class; the second only while students
            // remain.
            for (int k = 0; k < blocks && (next < students.size() || k == 0); ++k) {
                const double x = c.Left() + k * (TReportCanvas::ContentWidth / blocks);
                double y = top;
                c.Row(columns, {}, x, y, rowHeight, points, true, false);
                y += rowHeight;
                for (int r = 0; r < perBlock && next < students.size(); ++r, ++next) {
                    const TStudent* s = students[next];
                    // Cells must follow the order in which columns was built: number, name, sex if
                    // present, then marks.
                    QStringList cells{QString::number(next + 1), s->Xingming()};
                    if (sex) {
                        const TDivisionItem* item =
                            s->DSubjects()[static_cast<std::size_t>(sex->Index())].DivisionedItem;
                        // A student without a division item gets a blank cell, which keeps the
                        // marks after it under their own titles.
                        cells << (item ? item->Division() : QString());
                    }
                    if (o.WithMarks)
                        for (int i = 0; i < inst.MSubjects().Count(); ++i) {
                            const TStudentMSubject& m = s->MSubjects()[static_cast<std::size_t>(i)];
                            // A missing mark prints as blank and not as 0, which would read as a
                            // real result.
                            cells << (m.MarkItem ? Mark(m.MarkValue) : QString());
                        }
                    c.Row(columns, cells, x, y, rowHeight, points, false, r % 2 == 1);
                    y += rowHeight;
                }
            }
        } while (next < students.size());
    }
}

// Paints every page; returns how many there are.
int PaintPages(const TInst& inst, const TReportOptions& options, QPagedPaintDevice& device, int totalPages)
{
    // Set before the painter opens, because a layout changed during painting does not apply to the
    // page already begun. Zero margins make the whole sheet paintable.
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter painter(&device);
    TReportCanvas canvas(painter, device, inst.TaskBrief(), totalPages);
    // Classes in the natural order of their names ("2" before "10"), as the charts show them.
    TResultStatistics st = TResultStatistics::Collect(inst);
    // Must come before the statistics and charts, so that tables and charts name the classes in
    // one order.
    PutBansInNaturalOrder(st);
    TaskPart(canvas, inst, options);
    StatisticsPart(canvas, st);
    ChartsPart(canvas, inst, st);
    RequestsPart(canvas, inst, options);
    RunRecordPart(canvas, inst, options);
    ClassPages(canvas, inst, options);
    // Ends painting while the device is still there, so the PDF is complete before the caller
    // closes or commits its file.
    painter.end();
    return canvas.Page();
}

} // namespace

void PaintFairnessReport(const TInst& inst, const TReportOptions& options, QPagedPaintDevice& device)
{
    // A first pass on a PDF of the same resolution counts the pages for "共m页".
    QBuffer scratch;
    scratch.open(QIODevice::WriteOnly);
    QPdfWriter counter(&scratch);
    // Font metrics depend on the resolution; a different one could break lines elsewhere and make
    // the counted total wrong.
    counter.setResolution(device.logicalDpiX());
    const int pages = PaintPages(inst, options, counter, 0);
    // Both passes must lay out alike, since the total comes from the first. Anything that changes
    // between them could leave a wrong page count in print.
    PaintPages(inst, options, device, pages);
}

bool WriteFairnessReport(const TInst& inst, const TReportOptions& options, const QString& path,
                         QString* error)
{
    const QString shown = QDir::toNativeSeparators(path);
    // Returns false in each case, so a check can report and leave in one statement; error may be
    // null.
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("无法写出分班报告“%1”：%2").arg(shown, why);
        return false;
    };
    if (!inst.Executed())
        return fail(QStringLiteral("任务尚未分班"));
    // Fonts and painting need a QGuiApplication. The cast gives null both for a plain
    // QCoreApplication and when no application object exists.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return fail(QStringLiteral("内部错误：没有图形环境（QGuiApplication）"));
    // Data goes to a temporary file until commit(), so a failure on the way leaves an earlier
    // report at this path intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(sheetio::FileErrorReason(file));
    {
        // The inner scope destroys the writer before commit(), so nothing is left for it to write
        // once the file is final.
        QPdfWriter writer(&file);
        writer.setResolution(300);
        writer.setTitle(QStringLiteral("分班报告：") + inst.TaskBrief());
        writer.setCreator(QStringLiteral("ZebClient ") + options.Export.Version);
        PaintFairnessReport(inst, options, writer);
    }
    // QSaveFile remembers a failed write and then refuses to commit, so a full disk met during
    // painting is reported here.
    if (!file.commit())
        return fail(sheetio::WriteFailureReason(file, path, 0));
    return true;
}
