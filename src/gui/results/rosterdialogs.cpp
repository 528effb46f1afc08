/*
 * Runs the roster changes of a divided task: adding students singly or from a list, taking them
 * out, editing one. The Run functions share one path: check that the task is divided, gather the
 * wish, compute an outcome that holds a new task, show it in a preview, and hand it to the
 * document once the user accepts. Until then the task in force is not touched, so a cancelled
 * dialog leaves nothing to undo. Pointers into the old task must not be relied on after the
 * hand-over.
 */
#include "gui/results/rosterdialogs.h"

#include "gui/results/exchangeform.h"
#include "gui/shell/dialogbuttons.h"
#include "gui/shell/filedialog.h"
#include "gui/shell/instdocument.h"
#include "gui/shell/messagebox.h"
#include "gui/shell/stringform.h"

#include "core/balancing/dsubject.h"
#include "core/balancing/msubject.h"
#include "core/common/zeberror.h"
#include "core/division/evbook.h"
#include "core/division/inst.h"
#include "core/import/fnmrulebook.h"
#include "core/import/thefnmrulebook.h"
#include "core/pronunciation/ziyinmanager.h"
#include "sheetio/workbook.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>
#include <set>

namespace {

QString Figure(double v)
{
    return QString::number(v, 'f', 4);
}

// The signed-in user's rule book and readings; the built-in ones when the database gives none.
struct TImportBooks
{
    // Filled only in the fallback case. Rules and Readings may point to what these own, so they
    // must not be used beyond the life of this object.
    std::unique_ptr<TFNMRuleBook> OwnRules;
    std::unique_ptr<T字音Manager> OwnReadings;
    const TFNMRuleBook* Rules = nullptr;
    const T字音Manager* Readings = nullptr;

    TImportBooks()
    {
        // The two are tried separately, so that a failure of one still leaves the user's own
        // version of the other.
        try {
            Rules = &TheFNMRuleBook();
        } catch (const std::exception&) {
            OwnRules = DefaultFNMRuleBook();
            Rules = OwnRules.get();
        }
        try {
            Readings = &The字音Manager();
        } catch (const std::exception&) {
            OwnReadings = Default字音Manager();
            Readings = OwnReadings.get();
        }
    }
};

// First step of the Run functions; a false result has already been explained to the user, so the
// caller just returns.
bool Divided(QWidget* parent, const TInstDocument& doc)
{
    if (doc.Inst().Executed())
        return true;
    TMessageBox::Information(parent, QStringLiteral("任务尚未分班，不能增减或修改学生；请先自动分班。"));
    return false;
}

// Shows the outcome: a refusal as a message, else the preview; true when the user took it.
bool PreviewAndApply(QWidget* parent, TInstDocument& doc, TRosterOutcome outcome, const QString& title,
                     bool* takeProposals = nullptr)
{
    // An outcome without a new task is a refusal; its reason comes first, then the findings, one
    // to a line.
    if (!outcome.Inst) {
        QString text = outcome.Error;
        if (!outcome.Findings.isEmpty())
            text += QStringLiteral("\n请检查以下信息：\n") + outcome.Findings.join(QLatin1Char('\n'));
        TMessageBox::Information(parent, text);
        return false;
    }
    TfmRosterPreview preview(doc.Inst(), outcome, title, parent);
    if (preview.exec() != QDialog::Accepted)
        return false;
    // With the proposals taken, nothing is applied here: the outcome at hand lacks them, so the
    // caller learns through the flag that it must compute again with them included. Callers that
    // pass no takeProposals get the plain outcome applied.
    if (takeProposals && preview.TakeProposals()) {
        *takeProposals = true;
        return true;
    }
    doc.ReplaceByRosterChange(std::move(outcome.Inst), std::move(outcome.Changes));
    return true;
}

// The way past the preview, for changes the user has already agreed to. An outcome without a task
// leaves the document as it is.
void Apply(TInstDocument& doc, TRosterOutcome outcome)
{
    if (outcome.Inst)
        doc.ReplaceByRosterChange(std::move(outcome.Inst), std::move(outcome.Changes));
}

} // namespace

// Builds one form for two uses: adding gets the spin box for exchanges, editing the check box for
// a following exchange, and the accessors answer 0 or false for the one that is absent. The
// editors stand in the order of the task's subjects and notes, which lets Row and ChangedValues
// match them by index.
TfmStudentRecord::TfmStudentRecord(const TInst& inst, const TStudentRow& initial, bool adding,
                                   QWidget* parent)
    : QDialog(parent), FInst(inst), FInitial(initial), FName(new QLineEdit(initial.Xingming, this)),
      FBWK(new QComboBox(this)), FWantBan(new QComboBox(this))
{
    setObjectName(QStringLiteral("fmStudentRecord"));
    setWindowTitle(adding ? QStringLiteral("添加学生") : QStringLiteral("修改学生"));
    FName->setObjectName(QStringLiteral("nameLineEdit"));
    FBWK->setObjectName(QStringLiteral("bwkComboBox"));
    FWantBan->setObjectName(QStringLiteral("wantBanComboBox"));
    // The blank first entry stands for no preset. As the box is not editable, a text missing from
    // its list leaves the blank one selected; the same holds for the class box below.
    FBWK->addItems({QString(), BWKToString(bwkForced), BWKToString(bwkWish)});
    FBWK->setCurrentText(initial.BWK);
    FWantBan->addItem(QString());
    for (int i = 0; i < inst.Bans().Count(); ++i)
        FWantBan->addItem(inst.Bans()[i]->Name());
    FWantBan->setCurrentText(initial.WantBan);

    auto* fields = new QFormLayout;
    fields->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    fields->addRow(QStringLiteral("姓名："), FName);
    for (int i = 0; i < inst.MSubjects().Count(); ++i) {
        const TMSubject* m = inst.MSubjects()[i];
        if (m->MSubjectKind() != mskDK) {
            // The null entry holds the place of a subject whose mark is not typed in, so that
            // FMarks keeps the numbering of MSubjects. If only the middle one of three subjects is
            // skipped, the editors sit at 0 and 2.
            FMarks.push_back(nullptr);
            continue;
        }
        auto* edit = new QLineEdit(initial.Marks.value(i), this);
        edit->setObjectName(QStringLiteral("markLineEdit%1").arg(i));
        FMarks.push_back(edit);
        fields->addRow(m->Name() + QStringLiteral("："), edit);
    }
    for (int i = 0; i < inst.DSubjects().Count(); ++i) {
        const TDSubject* d = inst.DSubjects()[i];
        auto* combo = new QComboBox(this);
        combo->setObjectName(QStringLiteral("divisionComboBox%1").arg(i));
        // Editable, so that a division not yet in the list can be typed.
        combo->setEditable(true);
        for (int k = 0; k < d->DivisionItems().Count(); ++k)
            combo->addItem(d->DivisionItems()[k]->Division());
        combo->setCurrentText(initial.Divisions.value(i));
        FDivisions.push_back(combo);
        fields->addRow(d->Name() + QStringLiteral("："), combo);
    }
    for (int i = 0; i < inst.Notes().Count(); ++i) {
        auto* edit = new QLineEdit(initial.Notes.value(i), this);
        edit->setObjectName(QStringLiteral("noteLineEdit%1").arg(i));
        FNotes.push_back(edit);
        fields->addRow(inst.Notes()[i]->Name() + QStringLiteral("："), edit);
    }
    fields->addRow(QStringLiteral("预设标识："), FBWK);
    fields->addRow(QStringLiteral("预设班级："), FWantBan);
    if (adding) {
        FMaxMoves = new QSpinBox(this);
        FMaxMoves->setObjectName(QStringLiteral("maxMovesSpinBox"));
        FMaxMoves->setRange(0, 100);
        FMaxMoves->setToolTip(
            QStringLiteral("插班后至多这么多次对调，每次都须使评价更好；0：其他学生都不动"));
        fields->addRow(QStringLiteral("允许对调次数："), FMaxMoves);
    }

    auto* form = new QWidget(this);
    form->setLayout(fields);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(form);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);

    auto* hint = new QLabel(
        adding ? QStringLiteral("新生的序号接在最后一名之后；他进入评价最好、且各班人数相差不超过1人的班级，"
                                "其他学生不动。")
               : QStringLiteral("修改后不调动任何学生，只重新计算评价；需要调班请用“调班”。"),
        this);
    hint->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(scroll, 1);
    QDialogButtonBox* buttons = OkCancelButtons(this);
    // OK passes through this check instead of going straight to accept: a name of nothing but
    // blanks keeps the dialog open with the focus on the name.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (FName->text().trimmed().isEmpty()) {
            TMessageBox::Information(this, QStringLiteral("请填写学生的姓名!"));
            FName->setFocus();
            return;
        }
        accept();
    });
    layout->addWidget(buttons);
    FName->setFocus();
    if (!adding) {
        FOpenExchange = new QCheckBox(QStringLiteral("修改后为该生调班（按调班后的评价列出对调学生）"), this);
        FOpenExchange->setObjectName(QStringLiteral("openExchangeCheckBox"));
        // Index 2 puts the box between the scroll area at 1 and the buttons, which are already in
        // the layout.
        layout->insertWidget(2, FOpenExchange);
    }
    // The height is capped at 640: a form of 400 with a hint of 40 and no check box gives 520,
    // while a form of 700 gives 640.
    resize(440, std::min(640, form->sizeHint().height() + hint->sizeHint().height() +
                                  (FOpenExchange ? FOpenExchange->sizeHint().height() : 0) + 80));
}

// Starts from the initial row, so that values without an editor, such as the marks of skipped
// subjects, come back unchanged. The lists in that row must reach as far as the editors, since
// indexing does not lengthen them. Notes keep their outer blanks; the name, marks and divisions
// lose them.
TStudentRow TfmStudentRecord::Row() const
{
    TStudentRow r = FInitial;
    r.Xingming = FName->text().trimmed();
    r.BWK = FBWK->currentText();
    r.WantBan = FWantBan->currentText();
    for (std::size_t i = 0; i < FMarks.size(); ++i)
        if (FMarks[i])
            r.Marks[static_cast<qsizetype>(i)] = FMarks[i]->text().trimmed();
    for (std::size_t i = 0; i < FDivisions.size(); ++i)
        r.Divisions[static_cast<qsizetype>(i)] = FDivisions[i]->currentText().trimmed();
    for (std::size_t i = 0; i < FNotes.size(); ++i)
        r.Notes[static_cast<qsizetype>(i)] = FNotes[i]->text();
    return r;
}

// Pairs a field's name with its new text where Row differs from the initial row: a mark going from
// 90 to 92 gives one pair with 92, and a cleared field comes with an empty text. An empty list
// makes RunEditStudent skip the edit.
QList<QPair<QString, QString>> TfmStudentRecord::ChangedValues() const
{
    const TStudentRow r = Row();
    QList<QPair<QString, QString>> out;
    if (r.Xingming != FInitial.Xingming)
        out.append({StudentFieldKindToString(sfkXingming), r.Xingming});
    for (int i = 0; i < FInst.MSubjects().Count(); ++i)
        if (FMarks[static_cast<std::size_t>(i)] && r.Marks.value(i) != FInitial.Marks.value(i))
            out.append({FInst.MSubjects()[i]->Name(), r.Marks.value(i)});
    for (int i = 0; i < FInst.DSubjects().Count(); ++i)
        if (r.Divisions.value(i) != FInitial.Divisions.value(i))
            out.append({FInst.DSubjects()[i]->Name(), r.Divisions.value(i)});
    for (int i = 0; i < FInst.Notes().Count(); ++i)
        if (r.Notes.value(i) != FInitial.Notes.value(i))
            out.append({FInst.Notes()[i]->Name(), r.Notes.value(i)});
    if (r.BWK != FInitial.BWK)
        out.append({StudentFieldKindToString(sfkBWK), r.BWK});
    if (r.WantBan != FInitial.WantBan)
        out.append({StudentFieldKindToString(sfkWantBan), r.WantBan});
    return out;
}

bool TfmStudentRecord::OpenExchange() const
{
    return FOpenExchange && FOpenExchange->isChecked();
}

int TfmStudentRecord::MaxMoves() const
{
    return FMaxMoves ? FMaxMoves->value() : 0;
}

// Reads inst and outcome during construction and keeps no pointer to them, so the caller may move
// the outcome away afterwards.
TfmRosterPreview::TfmRosterPreview(const TInst& inst, const TRosterOutcome& outcome, const QString& title,
                                   QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmRosterPreview"));
    setWindowTitle(title);
    auto* changes = new QTableWidget(static_cast<int>(outcome.Changes.size()), 3, this);
    changes->setObjectName(QStringLiteral("changesTableWidget"));
    changes->setHorizontalHeaderLabels(
        {QStringLiteral("变动"), QStringLiteral("内容"), QStringLiteral("评价（前→后）")});
    for (int i = 0; i < changes->rowCount(); ++i) {
        const TRosterChange& c = outcome.Changes[static_cast<std::size_t>(i)];
        QString text = c.Text();
        // The evaluation has its own column, so the tail of the text is cut. The last occurrence
        // is taken in case the same words come earlier in the text; when there is none,
        // lastIndexOf gives -1 and left(-1) keeps the whole text.
        text = text.left(text.lastIndexOf(QStringLiteral("；评价")));
        changes->setItem(i, 0, new QTableWidgetItem(c.KindText()));
        changes->setItem(i, 1, new QTableWidgetItem(text));
        changes->setItem(i, 2,
                         new QTableWidgetItem(Figure(c.EvaluationBefore) + QStringLiteral(" → ") +
                                              Figure(c.EvaluationAfter)));
    }
    changes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    changes->verticalHeader()->hide();
    changes->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    changes->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    changes->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);

    // The classes whose figures move.
    const QString meanName = RosterMeanSubjectName(inst);
    std::vector<const TRosterBanFigures*> moved;
    // A class counts as moved when its size changes, when a mean appears or vanishes, or when the
    // mean shifts by more than 1e-9, which passes over rounding noise. The second test also guards
    // the third: once it is false, MeanAfter exists whenever MeanBefore does.
    for (const TRosterBanFigures& b : outcome.Bans)
        if (b.NOSBefore != b.NOSAfter || b.MeanBefore.has_value() != b.MeanAfter.has_value() ||
            (b.MeanBefore && std::abs(*b.MeanBefore - *b.MeanAfter) > 1e-9))
            moved.push_back(&b);
    auto* bans = new QTableWidget(static_cast<int>(moved.size()), 3, this);
    bans->setObjectName(QStringLiteral("bansTableWidget"));
    bans->setHorizontalHeaderLabels({QStringLiteral("班级"), QStringLiteral("人数（前→后）"),
                                     meanName + QStringLiteral("平均分（前→后）")});
    auto mean = [](const std::optional<double>& v) {
        return v ? QString::number(*v, 'f', 2) : QStringLiteral("—");
    };
    for (int i = 0; i < bans->rowCount(); ++i) {
        const TRosterBanFigures& b = *moved[static_cast<std::size_t>(i)];
        bans->setItem(i, 0, new QTableWidgetItem(b.Name));
        bans->setItem(i, 1, new QTableWidgetItem(QStringLiteral("%1 → %2").arg(b.NOSBefore).arg(b.NOSAfter)));
        bans->setItem(i, 2,
                      new QTableWidgetItem(mean(b.MeanBefore) + QStringLiteral(" → ") + mean(b.MeanAfter)));
    }
    bans->setEditTriggers(QAbstractItemView::NoEditTriggers);
    bans->verticalHeader()->hide();
    bans->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("将做以下变动："), this));
    layout->addWidget(changes, 2);
    layout->addWidget(new QLabel(QStringLiteral("变动的班级："), this));
    layout->addWidget(bans, 2);
    auto* total = new QLabel(QStringLiteral("总评价：%1 → %2")
                                 .arg(Figure(outcome.EvaluationBefore), Figure(outcome.EvaluationAfter)),
                             this);
    total->setObjectName(QStringLiteral("evaluationLabel"));
    layout->addWidget(total);
    // The box is created only when there are proposals, and is ticked by default; TakeProposals
    // answers false without it.
    if (!outcome.Proposed.empty()) {
        QStringList lines;
        for (const TRosterChange& c : outcome.Proposed)
            lines << c.KindText() + QStringLiteral("：") + c.Text();
        auto* proposals = new QLabel(QStringLiteral("转出后班级人数相差超过1人。恢复人数的调整：\n") +
                                         lines.join(QLatin1Char('\n')),
                                     this);
        proposals->setObjectName(QStringLiteral("proposalsLabel"));
        proposals->setWordWrap(true);
        layout->addWidget(proposals);
        FTakeProposals = new QCheckBox(QStringLiteral("同时执行以上调整"), this);
        FTakeProposals->setObjectName(QStringLiteral("takeProposalsCheckBox"));
        FTakeProposals->setChecked(true);
        layout->addWidget(FTakeProposals);
    }
    QDialogButtonBox* buttons = OkCancelButtons(this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(720, 480);
}

bool TfmRosterPreview::TakeProposals() const
{
    return FTakeProposals && FTakeProposals->isChecked();
}

bool RunAddStudent(QWidget* parent, TInstDocument& doc)
{
    if (!Divided(parent, doc))
        return false;
    const TInst& inst = doc.Inst();
    TfmStudentRecord record(inst, EmptyRowOf(inst), true, parent);
    if (record.exec() != QDialog::Accepted)
        return false;
    const TImportBooks books;
    // The wait cursor comes off before the preview opens. Qt stacks override cursors, so each one
    // set needs its own restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TRosterOutcome o = AddStudents(inst, {record.Row()}, record.MaxMoves(), *books.Readings, *books.Rules);
    QApplication::restoreOverrideCursor();
    return PreviewAndApply(parent, doc, std::move(o), QStringLiteral("添加学生"));
}

bool RunAddFromList(QWidget* parent, TInstDocument& doc)
{
    if (!Divided(parent, doc))
        return false;
    const QString path = TFileDialog::GetOpenFileName(parent, QStringLiteral("从名单添加"), QString(),
                                                      QStringLiteral("学生名单 (*.xls *.xlsx *.xlsm *.csv)"));
    if (path.isEmpty())
        return false;
    QString error;
    const std::optional<sheetio::Workbook> book = sheetio::ReadWorkbook(path, &error);
    if (!book) {
        TMessageBox::Warning(parent, error);
        return false;
    }
    // The first sheet with rows is taken as the list and later ones are ignored. The pointer leads
    // into book, which must stay alive until the rows are read.
    const sheetio::Sheet* sheet = nullptr;
    for (const sheetio::Sheet& s : book->Sheets)
        if (!s.Rows.isEmpty()) {
            sheet = &s;
            break;
        }
    if (!sheet) {
        TMessageBox::Information(parent, QStringLiteral("名单中没有学生"));
        return false;
    }
    const TImportBooks books;
    std::vector<TStudentRow> rows;
    QStringList findings;
    const TInst& inst = doc.Inst();
    // A list that is not accepted is dressed as an outcome without a task, so that PreviewAndApply
    // reports it like other refusals. The title may be empty because no preview opens on that
    // path.
    if (!ReadNewStudents(inst, *sheet, *books.Rules, *books.Readings, &rows, &error, &findings)) {
        TRosterOutcome refused;
        refused.Error = error;
        refused.Findings = findings;
        return PreviewAndApply(parent, doc, std::move(refused), QString());
    }
    // The exchanges allowed after the additions (none by default: nobody else moves).
    QString moves = QStringLiteral("0");
    TStringForm::TOptions options;
    options.EmptyAllowed = false;
    // -1 means no valid answer yet. toInt gives 0 for a text like abc, so ok is needed to tell it
    // from a real 0; 20000 fails the range check and the question is put again.
    int maxMoves = -1;
    while (maxMoves < 0) {
        if (!TStringForm::Ask(parent,
                              QStringLiteral("名单中有%1名学生。插班后允许的对调次数（0：其他学生都不动）：")
                                  .arg(rows.size()),
                              &moves, options))
            return false;
        bool ok = false;
        maxMoves = moves.trimmed().toInt(&ok);
        if (!ok || maxMoves < 0 || maxMoves > 10000) {
            TMessageBox::Information(parent, QStringLiteral("对调次数须是0到10000的整数"));
            maxMoves = -1;
        }
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TRosterOutcome o = AddStudents(inst, rows, maxMoves, *books.Readings, *books.Rules);
    QApplication::restoreOverrideCursor();
    return PreviewAndApply(parent, doc, std::move(o), QStringLiteral("从名单添加"));
}

bool RunRemoveStudents(QWidget* parent, TInstDocument& doc, const std::vector<int>& sn1s)
{
    if (!Divided(parent, doc))
        return false;
    std::vector<int> chosen = sn1s;
    if (chosen.empty()) {
        TMessageBox::Information(parent, QStringLiteral("请先在学生名单中选定要转出的学生!"));
        return false;
    }
    const TInst& inst = doc.Inst();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Passing false leaves the adjustments of class sizes out; the outcome can then list them as
    // proposals for the user to decide on.
    TRosterOutcome o = RemoveStudents(inst, chosen, false);
    QApplication::restoreOverrideCursor();
    bool takeProposals = false;
    if (!PreviewAndApply(parent, doc, std::move(o), QStringLiteral("转出学生"), &takeProposals))
        return false;
    // PreviewAndApply left the document alone in this case, so inst is still the task from before,
    // and the whole removal is computed anew with the adjustments included.
    if (takeProposals) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        Apply(doc, RemoveStudents(inst, chosen, true));
        QApplication::restoreOverrideCursor();
    }
    return true;
}

// Edits the student's values, then opens the exchange dialog if asked. An edit refused or
// cancelled in the preview ends the run before the exchange; an unchanged record skips the edit
// but still reaches it. The result tells of the edit alone, so it is false when only the exchange
// dialog ran.
bool RunEditStudent(QWidget* parent, TInstDocument& doc, int sn1)
{
    if (!Divided(parent, doc))
        return false;
    const TInst& inst = doc.Inst();
    TStudent* s = nullptr;
    if (!inst.Students().FindBySN1(sn1, s)) {
        TMessageBox::Information(parent, QStringLiteral("请先在学生名单中选定要修改的学生!"));
        return false;
    }
    TfmStudentRecord record(inst, RowOfStudent(inst, sn1), false, parent);
    record.setWindowTitle(QStringLiteral("修改学生：第%1号%2").arg(sn1).arg(s->Xingming()));
    if (record.exec() != QDialog::Accepted)
        return false;
    const QList<QPair<QString, QString>> values = record.ChangedValues();
    bool changed = false;
    if (!values.isEmpty()) {
        const TImportBooks books;
        TRosterOutcome o = EditStudent(inst, sn1, values, *books.Readings, *books.Rules);
        changed = PreviewAndApply(parent, doc, std::move(o), QStringLiteral("修改学生"));
        if (!changed)
            return false;
    }
    // The best exchange for him, when asked: the 调班 dialog over the task in force.
    TStudent* now = nullptr;
    // Looked up again by number in doc.Inst(), since after an applied edit the document holds a
    // new task and s belongs to the old one.
    if (record.OpenExchange() && doc.Inst().Students().FindBySN1(sn1, now))
        RunExchangeDialog(parent, doc, now, nullptr);
    return changed;
}
