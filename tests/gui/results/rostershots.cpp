// Pictures of the dialogs of the menu 学生 over the sample grade, divided: the record of a late
// arrival, the preview of adding him, a correction, and a removal that proposes the move restoring
// the class sizes: gui_results_rostershots OUTDIR
#include "gui/results/rosterdialogs.h"
#include "gui/shell/instdocument.h"
#include "support/sampletask.h"

#include "../shotsupport.h"

#include "core/balancing/msubject.h"
#include "core/division/ban.h"
#include "core/division/inst.h"
#include "core/division/student.h"
#include "core/import/fnmrulebook.h"
#include "core/import/thefnmrulebook.h"
#include "core/pronunciation/ziyinmanager.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    shots::Begin(app, argc, argv);

    QString error;
    // main owns the task through this pointer. The document and the dialogs below reach the same
    // object by bare pointer or reference, so inst must outlive them and is declared first.
    const std::unique_ptr<TInst> inst = testsupport::SampleTask(&error);
    if (!inst) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TInstDocument doc(inst.get());
    // Must come before the pictures: the edit and removal blocks take their students from
    // Bans()[0] and Bans()[1], whose lists the division fills.
    if (!testsupport::DivideSampleTask(doc, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const auto rules = DefaultFNMRuleBook();
    const auto readings = Default字音Manager();

    TStudentRow row = EmptyRowOf(*inst);
    row.Xingming = QStringLiteral("周明远");
    // Marks runs parallel to MSubjects, so i indexes both. Only subjects of kind mskDK get a mark,
    // which depends on position: 78 at i = 0, 81 at i = 1.
    for (int i = 0; i < inst->MSubjects().Count(); ++i)
        if (inst->MSubjects()[i]->MSubjectKind() == mskDK)
            row.Marks[i] = QString::number(78 + 3 * i);
    row.Divisions[0] = QStringLiteral("男");
    {
        TfmStudentRecord record(*inst, row, true);
        record.show();
        shots::Save(&record, QStringLiteral("roster-add-record"));
    }
    {
        TRosterOutcome o = AddStudents(*inst, {row}, 2, *readings, *rules);
        // An outcome without Inst is a failure and its text is in Error, so no preview is built
        // from it.
        if (!o.Inst) {
            std::fprintf(stderr, "%s\n", qPrintable(o.Error));
            return 1;
        }
        TfmRosterPreview preview(*inst, o, QStringLiteral("添加学生"));
        preview.show();
        shots::Save(&preview, QStringLiteral("roster-add-preview"));
    }
    {
        TStudent* s = inst->Bans()[0]->Students().front();
        TfmStudentRecord record(*inst, RowOfStudent(*inst, s->SN1()), false);
        record.setWindowTitle(QStringLiteral("修改学生：第%1号%2").arg(s->SN1()).arg(s->Xingming()));
        record.show();
        shots::Save(&record, QStringLiteral("roster-edit-record"));
    }
    {
        // Collects the serial numbers of the first two bwkUnmeaning students of the second class.
        // The loop runs on to the end of the class, but the size test keeps out a third.
        std::vector<int> gone;
        for (const TStudent* s : inst->Bans()[1]->Students())
            if (s->BWK() == bwkUnmeaning && gone.size() < 2)
                gone.push_back(s->SN1());
        TRosterOutcome o = RemoveStudents(*inst, gone, false);
        if (!o.Inst) {
            std::fprintf(stderr, "%s\n", qPrintable(o.Error));
            return 1;
        }
        TfmRosterPreview preview(*inst, o, QStringLiteral("转出学生"));
        preview.show();
        shots::Save(&preview, QStringLiteral("roster-remove-preview"));
    }
    return 0;
}
