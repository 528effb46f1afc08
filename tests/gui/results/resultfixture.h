#pragma once

// A task tab over a synthetic grade with the real result views, for the tests of the views.
#include "gui/results/forminstban.h"
#include "gui/results/forminstret.h"
#include "gui/results/forminststudents.h"
#include "gui/results/resultgrid.h"
#include "gui/results/resultviewfactory.h"
#include "gui/shell/instdocument.h"
#include "gui/shell/insttab.h"
#include "support/nulldialogs.h"
#include "support/taskfactory.h"

#include "core/balancing/mexpara.h"

#include <QTabWidget>
#include <QTest>

#include <memory>

namespace resultfixture {

// Segments titled as given, each over every mark of the subject.
inline void ApplySegments(TInstDocument& doc, TMSubject* subject, TMextremeKind side,
                          const QStringList& titles)
{
    TMexparasPlan plan(&doc.Inst(), subject, side);
    while (plan.Count() > 0)
        plan.DelItem(plan.Item(0));
    for (const QString& title : titles) {
        // Bounds beyond every mark: each segment holds every student with a mark.
        TMPInterval all;
        all.LeftMark = side == meH ? 1e9 : -1e9;
        all.RightMark = -all.LeftMark;
        plan.AddItem(std::make_unique<TMexparaInfo>(false, title, all));
    }
    doc.ApplyMexparasPlan(subject, side, plan);
}

// The field list as an import makes it: 序号, 姓名, 预设标识, 预设班级, the mark subjects, the division
// subjects, the notes, 录取班级.
inline void AddFields(TInst& inst)
{
    inst.AddSField(sfkSN1);
    inst.AddSField(sfkXingming);
    inst.AddSField(sfkBWK);
    inst.AddSField(sfkWantBan);
    for (int i = 0; i < inst.MSubjects().Count(); ++i) {
        TMSubject* subject = inst.MSubjects()[i];
        inst.AddSField(subject->IsXK() ? sfkMSubjectXK : sfkMSubjectDK, subject);
    }
    for (int i = 0; i < inst.DSubjects().Count(); ++i)
        inst.AddSField(sfkDSubject, inst.DSubjects()[i]);
    for (int i = 0; i < inst.Notes().Count(); ++i)
        inst.AddSField(sfkNote, inst.Notes()[i]);
    inst.AddSField(sfkSettledBan);
}

// A grade of the given size: 语文 … 生物 and 总分, 性别; the total subject's high side has one segment.
inline std::unique_ptr<TInst> Grade(int students, int classes, unsigned seed = 7,
                                    const TUserPrefs& prefs = {})
{
    auto inst = testsupport::MakeSyntheticTask(students, classes, seed, prefs);
    inst->SetTaskBrief(QStringLiteral("初一分班"));
    return inst;
}

// The tab of a task with its views; the segments are set through the document, before the form exists.
struct TTab
{
    explicit TTab(std::unique_ptr<TInst> inst, bool withFields = true) : Inst(std::move(inst))
    {
        if (withFields)
            AddFields(*Inst);
        Doc = std::make_unique<TInstDocument>(Inst.get());
        ApplySegments(*Doc, Inst->neoZKMSubject(), meH, {QStringLiteral("全段")});
        Form = std::make_unique<TFormInst>(Doc.get(), Dialogs, Views);
        Form->resize(900, 600);
    }
    ~TTab()
    {
        Form.reset();
        Doc.reset();
    }

    TFormInstStudents* Students() const
    {
        return static_cast<TFormInstStudents*>(Form->AspectTabOfStudents()->TheAspectForm());
    }
    TFormInstRet* Ret() const { return static_cast<TFormInstRet*>(Form->AspectTabOfRet()->TheAspectForm()); }
    // The class view, made as showing its tab makes it.
    TFormInstBan* Ban(int i) const
    {
        TInstAspectTab* tab = Form->AspectTabsOfBan().value(Inst->Bans()[i]);
        Form->pg()->setCurrentWidget(tab);
        return static_cast<TFormInstBan*>(tab->TheAspectForm());
    }
    // Shows the form with the given inner tab in front.
    bool ShowTab(QWidget* tab)
    {
        Form->show();
        Form->pg()->setCurrentWidget(tab);
        return QTest::qWaitForWindowExposed(Form.get());
    }
    bool Divide()
    {
        Doc->SetNextRunSeed(11);
        return Doc->Divide(10, nullptr);
    }

    std::unique_ptr<TInst> Inst;
    std::unique_ptr<TInstDocument> Doc;
    TNullDialogFactory Dialogs;
    TResultViewFactory Views;
    std::unique_ptr<TFormInst> Form;
};

// The display texts of a grid column, top to bottom as shown.
inline QStringList ColumnTexts(const TResultGrid* grid, int column)
{
    QStringList texts;
    const QAbstractItemModel* model = grid->Table()->model();
    for (int r = 0; r < model->rowCount(); ++r)
        texts << model->index(r, column).data().toString();
    return texts;
}

inline QStringList Titles(const QAbstractItemModel* model)
{
    QStringList titles;
    for (int c = 0; c < model->columnCount(); ++c)
        titles << model->headerData(c, Qt::Horizontal).toString();
    return titles;
}

inline TStudent* FirstFreeOf(const TBan* ban)
{
    for (TStudent* s : ban->Students())
        if (s->BWK() == bwkUnmeaning)
            return s;
    return nullptr;
}

} // namespace resultfixture
