// What the student picker's search costs on a large grade: the picker over N students with
// readings, the query "zhang" typed a letter at a time and cleared again, each step laid out and
// painted; against the same steps over a QStringListModel filtered by Qt's own fixed-string filter
// (the baseline), in the same process. Medians of the runs; times are the thread's CPU time.
// QT_QPA_PLATFORM=offscreen gui_sans_pickmeasure [students runs]
#include "gui/sans/studentssector.h"

#include "support/taskfactory.h"

#include "core/division/student.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStringListModel>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

namespace {

double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

const QStringList kQuery{QStringLiteral("z"),    QStringLiteral("zh"),    QStringLiteral("zha"),
                         QStringLiteral("zhan"), QStringLiteral("zhang"), QString()};

// Types the query into the edit, letting the list lay out and paint after each step.
double Type(QLineEdit* edit, QWidget* window)
{
    const double start = CpuMs();
    for (const QString& text : kQuery) {
        edit->setText(text);
        window->repaint();
        QApplication::processEvents();
    }
    return CpuMs() - start;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const int students = argc > 1 ? std::atoi(argv[1]) : 3000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 11;

    auto inst = testsupport::MakeSyntheticTask(students, 10, 3);
    const QStringList syllables{QStringLiteral("zhang"), QStringLiteral("wang"),  QStringLiteral("li"),
                                QStringLiteral("zhao"),  QStringLiteral("chen"),  QStringLiteral("liu"),
                                QStringLiteral("yang"),  QStringLiteral("huang"), QStringLiteral("zhou"),
                                QStringLiteral("wu"),    QStringLiteral("xu"),    QStringLiteral("sun")};
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(syllables.size()) - 1);
    QStringList baselineRows;
    for (TStudent* s : inst->Students()) {
        s->SetXingmingYin(syllables[pick(rng)] + QLatin1Char(' ') + syllables[pick(rng)] + QLatin1Char(' ') +
                          syllables[pick(rng)]);
        baselineRows << QString::number(s->SN1()) + QLatin1Char(' ') + s->Xingming() + QStringLiteral("  ") +
                            s->XingmingYin();
    }

    TFMStudentsSector picker(*inst, TSanInfo());
    picker.show();
    auto* search = picker.findChild<QLineEdit*>(QStringLiteral("searchLineEdit"));

    QWidget baseline;
    auto* baseEdit = new QLineEdit(&baseline);
    auto* baseList = new QListView(&baseline);
    baseList->setUniformItemSizes(true);
    baseList->setGeometry(0, 30, 400, 300);
    QStringListModel baseModel(baselineRows);
    QSortFilterProxyModel baseFilter;
    baseFilter.setSourceModel(&baseModel);
    baseList->setModel(&baseFilter);
    QObject::connect(baseEdit, &QLineEdit::textChanged, &baseFilter,
                     &QSortFilterProxyModel::setFilterFixedString);
    baseline.resize(420, 460);
    baseline.show();

    std::vector<double> ours, base;
    for (int r = 0; r < runs; ++r) {
        ours.push_back(Type(search, &picker));
        base.push_back(Type(baseEdit, &baseline));
    }
    const double o = Median(ours);
    const double b = Median(base);
    std::printf("%d students, %d steps per run, %d runs (median CPU ms per run)\n", students,
                static_cast<int>(kQuery.size()), runs);
    std::printf("picker search: %.2f ms (%.2f ms a keystroke)\n", o, o / kQuery.size());
    std::printf("baseline     : %.2f ms  ratio %.2f\n", b, o / b);
    return 0;
}
