// Pictures of the dispersion-group dialogs over the sample grade, with its same-sound groups and a
// group made by hand: the group list, the member dialog of a same-sound group, and the student
// picker searching for "zhang": gui_sans_shots OUTDIR
#include "gui/sans/sanform.h"
#include "gui/sans/sansform.h"
#include "gui/sans/studentssector.h"
#include "gui/shell/instdocument.h"

#include "../shotsupport.h"
#include "support/sampletask.h"

#include "core/balancing/san.h"
#include "core/division/inst.h"

#include <QApplication>
#include <QLineEdit>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    shots::Begin(app, argc, argv);

    QString error;
    const std::unique_ptr<TInst> task = testsupport::SampleTask(&error, true);
    if (!task) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TInstDocument doc(task.get());
    const TInst& inst = doc.Inst();
    std::fprintf(stderr, "%d students, %d same-sound groups\n", static_cast<int>(inst.Students().size()),
                 inst.Sans().Count());

    // A group made by hand: students 10, 20 and 30.
    {
        TSansPlan plan(&doc.Inst());
        auto hand = std::make_unique<TSanInfo>();
        for (int i : {9, 19, 29})
            hand->Add(inst.Students()[static_cast<std::size_t>(i)]);
        plan.AddItem(std::move(hand));
        doc.ApplySansPlan(plan);
    }

    TFMSans sans(doc);
    shots::Save(&sans, QStringLiteral("sans"));
    sans.hide();

    if (inst.Sans().Count() > 0) {
        TFMSan san(inst, inst.Sans()[0]->SanInfo());
        shots::Save(&san, QStringLiteral("san"));
        san.hide();
    }

    TFMStudentsSector picker(inst, inst.Sans()[0]->SanInfo());
    picker.findChild<QLineEdit*>(QStringLiteral("numbersLineEdit"))->setText(QStringLiteral("12,35"));
    picker.findChild<QLineEdit*>(QStringLiteral("searchLineEdit"))->setText(QStringLiteral("zhang"));
    shots::Save(&picker, QStringLiteral("studentssector"));
    return 0;
}
