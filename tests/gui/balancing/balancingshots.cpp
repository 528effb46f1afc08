// Writes pictures of the balancing dialogs over the sample grade into the folder given as the only
// argument, for looking at them: QT_QPA_PLATFORM=offscreen gui_balancing_shots /tmp/shots
#include "../shotsupport.h"
#include "support/sampletask.h"
#include "gui/balancing/countmexparasform.h"
#include "gui/balancing/mexparaform.h"
#include "gui/balancing/tentativemexparasform.h"
#include "gui/balancing/usersettingmexform.h"
#include "gui/shell/instdocument.h"

#include "core/balancing/mexpara.h"
#include "core/balancing/msubject.h"
#include "core/division/inst.h"
#include "core/storage/userinfo.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <cstdio>

using shots::Save;

// Builds the sample task once and opens the dialogs over it one after another, saving a picture of
// each. The blocks share the task and depend on their order: the second one applies the two low
// segments that the third opens in the editor, and the third puts the marks style back for those
// that follow. Without a sample task, or with one that has no subjects, it prints the error and
// returns 1.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    shots::Begin(app, argc, argv);

    QString error;
    const std::unique_ptr<TInst> task = testsupport::SampleTask(&error);
    // A task without subjects is refused here because MSubjects()[0] is read below without another
    // check.
    if (!task || task->MSubjects().Count() == 0) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TInst& inst = *task;
    TInstDocument doc(&inst);
    // Without a total subject the first subject stands in for it, and then total and first are the
    // same object.
    TMSubject* total = inst.neoZKMSubject() ? inst.neoZKMSubject() : inst.MSubjects()[0];
    TMSubject* first = inst.MSubjects()[0];

    {
        // The total subject's high side with the automatic segments, one row selected.
        TFMCountMexparas form(doc, *total, meH);
        auto* list = form.findChild<QTreeWidget*>(QStringLiteral("mexparasTreeWidget"));
        // The automatic button refuses with a message box while the list holds segments, so it is
        // pressed only for an empty list.
        if (list->topLevelItemCount() == 0)
            form.findChild<QPushButton*>(QStringLiteral("autoButton"))->click();
        if (list->topLevelItemCount() > 1)
            list->topLevelItem(1)->setSelected(true);
        Save(&form, QStringLiteral("balancing-count-high"));
        form.Apply();
    }
    {
        // A single subject's low side with two segments of the user's own.
        TMexparasPlan plan(&inst, first, meL);
        // Marks from 0 up to but not including 60, so a mark of exactly 60 is outside.
        TMPInterval below60;
        below60.LeftMark = 0;
        below60.RightMark = 60;
        below60.RightIncluded = false;
        plan.AddItem(std::make_unique<TMexparaInfo>(false, QStringLiteral("不及格"), below60));
        // The copy keeps the left mark 0 and the excluded right end, so only the right mark
        // changes. The second segment, 0 to 70, thus contains the whole of the first.
        TMPInterval below70 = below60;
        below70.RightMark = 70;
        TMexparaInfo native(true, QString(), below70);
        // A native title is worked out from the interval and the task's current style, so the
        // interval has to be complete by now.
        native.Title = native.CalcNativeTitle(meL, inst.PBStyle());
        plan.AddItem(std::make_unique<TMexparaInfo>(native));
        // The form below is given the document and not this plan, so the segments must be in the
        // task before it opens.
        doc.ApplyMexparasPlan(first, meL, plan);
        TFMCountMexparas form(doc, *first, meL);
        Save(&form, QStringLiteral("balancing-count-low-subject"));
    }
    {
        // The segment editor by marks, editing the first of those segments, and a new one by ranks.
        TMexparasPlan plan(&inst, first, meL);
        // The editor gets a copy to change, and the plan's own item as the one being edited.
        // Item(0) exists because the block above applied two segments to this side.
        TMexparaInfo copy(*plan.Item(0));
        TFMMexpara byMarks(inst, meL, plan, copy, plan.Item(0));
        Save(&byMarks, QStringLiteral("balancing-segment-marks"));

        // Ranks are shown only while the task itself is set to them, so the style is switched
        // before the editor is built and put back after its picture.
        inst.SetPBStyle(pbs名次);
        TMexparaInfo fresh(true, QString(), TMPInterval());
        fresh.Interval.LeftOrder = 1;
        fresh.Interval.RightOrder = 50;
        fresh.Title = fresh.CalcNativeTitle(meH, pbs名次);
        TMexparasPlan highPlan(&inst, total, meH);
        // The null last argument stands for a new segment, where the editor above was given the
        // plan's item.
        TFMMexpara byRanks(inst, meH, highPlan, fresh, nullptr);
        Save(&byRanks, QStringLiteral("balancing-segment-ranks"));
        inst.SetPBStyle(pbs分值);
    }
    {
        TFMTentativeMexparas form(doc, *total, meL);
        Save(&form, QStringLiteral("balancing-tentative-low"));
    }
    {
        // This form works on a user's preferences and not on the task, so a made-up user is
        // enough.
        TUserPrefs prefs;
        prefs.PBStyle = pbs分值;
        prefs.AutoGenHMexparas = true;
        TUserInfo user(QStringLiteral("教务处"), prefs);
        TFMUserSettingMEX form(user);
        Save(&form, QStringLiteral("balancing-usersetting"));
    }
    return 0;
}
