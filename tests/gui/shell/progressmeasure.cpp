// What the progress window costs a division: the same synthetic grade and seed divided without a
// progress report and with the shared window, alternately, median of the runs each.
// QT_QPA_PLATFORM=offscreen gui_shell_progressmeasure [students classes runs]
#include "shell/progressform.h"
#include "support/taskfactory.h"

#include "common/randomsource.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace testsupport;

namespace {

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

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
            QElapsedTimer clock;
            clock.start();
            if (withWindow) {
                TProgressFormHolder progress(nullptr, QStringLiteral("进行状态"));
                inst->Execute(inst->Prefs().TripLimit(), progress.Form());
            } else {
                inst->Execute(inst->Prefs().TripLimit());
            }
            const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            (withWindow ? windowed : plain).push_back(ms);
            (withWindow ? windowEvaluation : plainEvaluation) = inst->EVBook().Evaluation();
        }
    }
    const double a = Median(plain);
    const double b = Median(windowed);
    std::printf("%d students, %d classes, median of %d: without window %.0f ms, with window %.0f ms, "
                "ratio %.3f; same result: %s\n",
                students, classes, runs, a, b, b / a, plainEvaluation == windowEvaluation ? "yes" : "no");
    return plainEvaluation == windowEvaluation ? 0 : 1;
}
