// What the result views cost on a large grade (3,000 students in 60 classes by default): making a task
// tab over the divided task and painting it, showing each kind of view (a class view made on its first
// show), sorting the all-students view by a title click, and an exchange reaching every view. Each step
// ends with the window painted. Medians of the runs; times are the thread's CPU time in milliseconds.
// QT_QPA_PLATFORM=offscreen gui_results_resultmeasure [students classes runs]
#include "gui/results/resultfixture.h"
#include "support/measure.h"

#include "core/division/inst.h"
#include "gui/results/twolevelheaderview.h"

#include <QApplication>
#include <QHeaderView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

using namespace resultfixture;
using namespace testsupport;

namespace {

void Paint(QWidget* w)
{
    w->repaint();
    QApplication::processEvents();
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const int students = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 3000;
    const int classes = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 60;
    const int runs = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 7;

    auto inst = Grade(students, classes);
    AddFields(*inst);
    TInstDocument doc(inst.get());
    // Segments on both sides of the total, as a new task gets them, and on two subjects.
    ApplySegments(doc, inst->neoZKMSubject(), meH,
                  {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    ApplySegments(doc, inst->neoZKMSubject(), meL,
                  {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    ApplySegments(doc, inst->MSubjects()[0], meH, {QStringLiteral("a"), QStringLiteral("b")});
    ApplySegments(doc, inst->MSubjects()[1], meL, {QStringLiteral("a"), QStringLiteral("b")});
    doc.SetNextRunSeed(5);
    const double divideStart = CpuMs();
    if (!doc.Divide(1, nullptr)) {
        std::fprintf(stderr, "division failed\n");
        return 1;
    }
    std::printf("%d students, %d classes; division (1 trip, not measured here) %.0f ms\n", students, classes,
                CpuMs() - divideStart);

    TNullDialogFactory dialogs;
    TResultViewFactory views;
    std::map<QString, std::vector<double>> times;
    auto step = [&](const QString& name, const std::function<void()>& f) {
        const double start = CpuMs();
        f();
        times[name].push_back(CpuMs() - start);
    };
    for (int run = 0; run < runs; ++run) {
        std::unique_ptr<TFormInst> form;
        step(QStringLiteral("open the tab (all-students and statistics views made, statistics shown)"), [&] {
            form = std::make_unique<TFormInst>(&doc, dialogs, views);
            form->resize(1200, 700);
            form->show();
            Paint(form.get());
        });
        QTabWidget* pg = form->pg();
        step(QStringLiteral("show 全体学生"), [&] {
            pg->setCurrentIndex(0);
            Paint(form.get());
        });
        step(QStringLiteral("show a class view the first time"), [&] {
            pg->setCurrentIndex(1 + run % classes);
            Paint(form.get());
        });
        step(QStringLiteral("show 各班录取情况统计"), [&] {
            pg->setCurrentIndex(pg->count() - 1);
            Paint(form.get());
        });
        pg->setCurrentIndex(0);
        Paint(form.get());
        auto* grid = form->AspectTabOfStudents()->TheAspectForm()->findChild<TResultGrid*>();
        const int total = grid->FindColumn(QStringLiteral("总分"));
        step(QStringLiteral("sort 全体学生 by 总分 (title click)"), [&] {
            grid->Header()->setSortIndicator(total, Qt::AscendingOrder);
            Paint(form.get());
        });
        step(QStringLiteral("sort 全体学生 by 总分 again (descending)"), [&] {
            grid->Header()->setSortIndicator(total, Qt::DescendingOrder);
            Paint(form.get());
        });
        const int name = grid->FindColumn(QStringLiteral("姓名"));
        step(QStringLiteral("sort 全体学生 by 姓名"), [&] {
            grid->Header()->setSortIndicator(name, Qt::AscendingOrder);
            Paint(form.get());
        });
        TStudent* a = FirstFreeOf(inst->Bans()[0]);
        TStudent* b = FirstFreeOf(inst->Bans()[1]);
        step(QStringLiteral("exchange two students (every view told, 全体学生 shown)"), [&] {
            doc.ExchangeSettled(a, b);
            Paint(form.get());
        });
        doc.UndoStack()->undo();
        step(QStringLiteral("close the tab"), [&] { form.reset(); });
    }
    for (const auto& [name, values] : times)
        std::printf("%8.1f ms  %s\n", Median(values), qPrintable(name));
    return 0;
}
