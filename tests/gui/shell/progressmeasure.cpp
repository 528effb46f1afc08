// What the progress window costs a division: the same synthetic grade and seed divided without a
// progress report and with the shared window, alternately, median of the runs each. Times are the
// thread's CPU time, so that other work on a shared machine does not swamp the difference.
// QT_QPA_PLATFORM=offscreen gui_shell_progressmeasure [students classes runs]
#include "gui/shell/progressform.h"
#include "support/measure.h"
#include "support/taskfactory.h"

#include "core/common/randomsource.h"

#include <QApplication>

#include <cstdio>
#include <vector>

using namespace testsupport;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const int students = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int classes = argc > 2 ? std::atoi(argv[2]) : 20;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;

    std::vector<double> plain;
    std::vector<double> windowed;
    double plainEvaluation = 0;
    double windowEvaluation = 0;
    for (int run = 0; run < runs; ++run) {
        for (bool withWindow : {false, true}) {
            auto inst = MakeSyntheticTask(students, classes, 12345);
            TScopedRandomSeed seed(7);
            const double start = CpuMs();
            if (withWindow) {
                TProgressFormHolder progress(nullptr, QStringLiteral("进行状态"));
                inst->Execute(inst->Prefs().TripLimit(), progress.Form());
            } else {
                inst->Execute(inst->Prefs().TripLimit());
            }
            const double ms = CpuMs() - start;
            (withWindow ? windowed : plain).push_back(ms);
            (withWindow ? windowEvaluation : plainEvaluation) = inst->EVBook().Evaluation();
        }
    }
    const double a = Median(plain);
    const double b = Median(windowed);
    std::printf("%d students, %d classes, median of %d: without window %.0f ms CPU, with window %.0f ms CPU, "
                "ratio %.3f; same result: %s\n",
                students, classes, runs, a, b, b / a, plainEvaluation == windowEvaluation ? "yes" : "no");
    return plainEvaluation == windowEvaluation ? 0 : 1;
}
