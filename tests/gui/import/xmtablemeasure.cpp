// What the student grid of the new-task wizard costs on a large grade: a table of N students and
// 15 fields (with every warning on, so each name and mark cell is judged when painted) opened in
// the grid and scrolled from top to bottom a page at a time, each page painted; against the same
// texts in a QStandardItemModel (copies, no colours) as the baseline, in the same process. Also a
// mark edit, which repaints its whole column. Medians of the runs; times are the thread's CPU time.
// QT_QPA_PLATFORM=offscreen gui_import_xmtablemeasure [students runs]
#include "gui/import/xmtablemodel.h"
#include "gui/import/xmtableview.h"
#include "support/measure.h"

#include "sheetio/workbook.h"
#include "gradetable.h"

#include <QApplication>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

using namespace testsupport;

namespace {

// 姓名, 性别 and nine subjects: with 序号, 读音, 预设标识 and 预设班级 the table has 15 fields.
sheetio::Sheet Grade(int students)
{
    const QString surnames = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗曾乐");
    const QString given = QStringLiteral("伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超兰霞平刚桂");
    sheetio::Sheet sheet;
    QStringList titles{QStringLiteral("姓名"), QStringLiteral("性别")};
    for (int s = 1; s <= 9; ++s)
        titles.append(QStringLiteral("科目%1").arg(s));
    sheet.Rows.append(titles);
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> pick(0, 1000);
    std::normal_distribution<double> mark(75, 15);
    for (int i = 0; i < students; ++i) {
        QStringList row;
        row.append(QString(surnames.at(pick(rng) % surnames.size())) + given.at(pick(rng) % given.size()) +
                   given.at(pick(rng) % given.size()));
        row.append(pick(rng) % 2 ? QStringLiteral("男") : QStringLiteral("女"));
        for (int s = 0; s < 9; ++s)
            row.append(pick(rng) % 200 == 0 ? QStringLiteral("缺考")
                                            : QString::number(std::round(mark(rng))));
        sheet.Rows.append(row);
    }
    return sheet;
}

// Painting only happens in an exposed window.
void ShowExposed(QWidget& w)
{
    w.show();
    for (int i = 0; i < 100 && !(w.windowHandle() && w.windowHandle()->isExposed()); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Scrolls from top to bottom a page at a time, painting each page; returns the CPU time.
double Scroll(QTableView& view)
{
    QScrollBar* bar = view.verticalScrollBar();
    const double start = CpuMs();
    for (int v = 0;; v += bar->pageStep()) {
        bar->setValue(std::min(v, bar->maximum()));
        view.viewport()->repaint();
        if (v >= bar->maximum())
            break;
    }
    return CpuMs() - start;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const int students = argc > 1 ? std::atoi(argv[1]) : 3000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;

    TGradeTable grade(Grade(students), 1.25);
    TXMTable& table = grade.Table;
    const T字音Manager& manager = grade.Manager;
    QHash<int, QStringList>& candidates = grade.Candidates;

    QStandardItemModel copy(table.RowCount(), table.FieldCount());
    copy.setHorizontalHeaderLabels(table.FieldNames());
    for (int r = 0; r < table.RowCount(); ++r)
        for (int c = 0; c < table.FieldCount(); ++c)
            copy.setItem(r, c, new QStandardItem(table.Text(r, c)));

    std::vector<double> openGrid, scrollGrid, openBase, scrollBase, edit;
    int pages = 0;
    for (int run = 0; run < runs; ++run) {
        {
            TXMTableModel model(table, manager);
            model.SetCandidates(&candidates);
            TXMTableView view;
            view.resize(1200, 700);
            double start = CpuMs();
            view.setModel(&model);
            ShowExposed(view);
            view.viewport()->repaint();
            openGrid.push_back(CpuMs() - start);
            scrollGrid.push_back(Scroll(view));
            pages =
                view.verticalScrollBar()->maximum() / std::max(1, view.verticalScrollBar()->pageStep()) + 1;

            const QModelIndex cell =
                model.index(table.RowCount() / 2, table.FieldIndexByName(QStringLiteral("科目1")));
            const QString before = cell.data().toString();
            start = CpuMs();
            model.setData(cell, QStringLiteral("100"));
            QApplication::processEvents();
            view.viewport()->repaint();
            edit.push_back(CpuMs() - start);
            model.setData(cell, before);
        }
        {
            QTableView view;
            view.resize(1200, 700);
            const double start = CpuMs();
            view.setModel(&copy);
            ShowExposed(view);
            view.viewport()->repaint();
            openBase.push_back(CpuMs() - start);
            scrollBase.push_back(Scroll(view));
        }
    }
    std::printf("%d students x %d fields, %d pages, median of %d runs (CPU ms)\n", table.RowCount(),
                table.FieldCount(), pages, runs);
    std::printf("grid:     open %.1f  scroll %.1f  (%.2f per page)\n", Median(openGrid), Median(scrollGrid),
                Median(scrollGrid) / pages);
    std::printf("baseline: open %.1f  scroll %.1f  (%.2f per page)\n", Median(openBase), Median(scrollBase),
                Median(scrollBase) / pages);
    std::printf("scroll ratio grid/baseline %.2f; a mark edit with its column repainted %.2f ms\n",
                Median(scrollGrid) / Median(scrollBase), Median(edit));
    return 0;
}
