/*
 * Runs the dialog that proposes partners for a student's move into another class and has the
 * document make the exchange. Choosing a class goes through ChooseBan to RefreshSuggestions, which
 * fetches the trials and lists them; selecting a row goes through ShowSelected to the changes
 * view. A list row finds its trial only by its number, so the list and FTrials must be filled and
 * emptied together. The button and the double click both end in ExchangeWith, which closes the
 * dialog on success and renews the list on failure.
 */
#include "gui/results/exchangeform.h"

#include "gui/results/exchangechangesview.h"
#include "gui/shell/banorder.h"
#include "gui/shell/instdocument.h"
#include "gui/shell/messagebox.h"

#include "core/division/ban.h"
#include "core/division/inst.h"
#include "core/division/student.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfmSettledExchange::TfmSettledExchange(TInstDocument& doc, TStudent* student, TBan* initialBan,
                                       QWidget* parent)
    : QDialog(parent), FDoc(doc), FStudent1(student), FStudentEdit(new QLineEdit(this)),
      FBanEdit(new QLineEdit(this)), FBanCombo(new QComboBox(this)), FPartnerList(new QListWidget(this)),
      FChanges(new TExchangeChangesView(this)), FExecuteButton(new QPushButton(QStringLiteral("执行"), this)),
      FCancelButton(new QPushButton(QStringLiteral("取消"), this))
{
    setObjectName(QStringLiteral("fmSettledExchange"));
    setWindowTitle(QStringLiteral("调班"));
    FStudentEdit->setObjectName(QStringLiteral("studentLineEdit"));
    FBanEdit->setObjectName(QStringLiteral("currentBanLineEdit"));
    FBanCombo->setObjectName(QStringLiteral("banComboBox"));
    FPartnerList->setObjectName(QStringLiteral("partnerListWidget"));
    FExecuteButton->setObjectName(QStringLiteral("executeButton"));
    FCancelButton->setObjectName(QStringLiteral("cancelButton"));
    FStudentEdit->setReadOnly(true);
    FBanEdit->setReadOnly(true);
    FStudentEdit->setToolTip(QStringLiteral("双击重新列出对调学生"));
    // QLineEdit has no double click signal, so the event is caught in eventFilter; being read-only
    // does not stop mouse events.
    FStudentEdit->installEventFilter(this);
    FPartnerList->setSelectionMode(QAbstractItemView::SingleSelection);
    FPartnerList->setToolTip(QStringLiteral("按调班后的评价排列，最优在前；双击即与其对调"));
    FExecuteButton->setDefault(true);
    FExecuteButton->setAutoDefault(true);
    // Otherwise 取消 would become the default button on getting the focus; this way Enter keeps
    // meaning 执行.
    FCancelButton->setAutoDefault(false);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("调班学生："), FStudentEdit);
    fields->addRow(QStringLiteral("当前班级："), FBanEdit);
    fields->addRow(QStringLiteral("目标班级："), FBanCombo);

    auto* partnerBox = new QVBoxLayout;
    partnerBox->addWidget(new QLabel(QStringLiteral("对调学生（优者在前）："), this));
    partnerBox->addWidget(FPartnerList, 1);
    auto* changesBox = new QVBoxLayout;
    changesBox->addWidget(new QLabel(QStringLiteral("调班后的变化："), this));
    changesBox->addWidget(FChanges, 1);
    auto* middle = new QHBoxLayout;
    middle->addLayout(partnerBox, 1);
    middle->addLayout(changesBox, 3);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FExecuteButton);
    buttons->addWidget(FCancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);

    const TInst& inst = FDoc.Inst();
    // In the natural order of the names; each entry carries its class's index.
    for (const TBan* ban : BansInNaturalOrder(inst.Bans()))
        FBanCombo->addItem(ban->Name(), ban->Index());
    // A combo box selects its first entry as soon as it is added. Clearing that keeps the display
    // in step with FBan2, which is still null.
    FBanCombo->setCurrentIndex(-1);
    if (FStudent1) {
        FStudentEdit->setText(FStudent1->Xingming());
        if (FStudent1->SettledBan())
            FBanEdit->setText(FStudent1->SettledBan()->Name());
    }
    // FBan2 is set by hand because ChooseBan is not connected yet. The row is looked up by the
    // stored index, since the natural order of names can put the class with index 0 in, say, row
    // 2.
    if (initialBan) {
        FBan2 = initialBan;
        FBanCombo->setCurrentIndex(FBanCombo->findData(initialBan->Index()));
    }
    // Connected after the initial choice, so that the suggestions are made once below.
    connect(FBanCombo, &QComboBox::currentIndexChanged, this, &TfmSettledExchange::ChooseBan);
    connect(FPartnerList, &QListWidget::itemSelectionChanged, this, &TfmSettledExchange::ShowSelected);
    // Only an item under the cursor: a double click on the list's empty space exchanges with nobody.
    connect(FPartnerList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // This path skips the checks of Execute. They are covered, because FTrials is filled only
        // when a student and a class other than his own are set, so a row with a trial implies
        // both.
        const int row = FPartnerList->row(item);
        if (FStudent1 && row >= 0 && row < static_cast<int>(FTrials.size()))
            ExchangeWith(FTrials[static_cast<std::size_t>(row)].Partner);
    });
    connect(FExecuteButton, &QPushButton::clicked, this, &TfmSettledExchange::Execute);
    connect(FCancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // Without an initial class this only empties the list and shows the hint.
    RefreshSuggestions();
    // Where the next choice is made: the class, or with the class given, the partner.
    if (initialBan)
        FPartnerList->setFocus();
    else
        FBanCombo->setFocus();
    resize(860, 560);
}

TStudent* TfmSettledExchange::Student2() const
{
    // Goes by the selection and not by the current row, which a list can have without anything
    // being selected.
    const QList<QListWidgetItem*> selected = FPartnerList->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    const int row = FPartnerList->row(selected.first());
    return row >= 0 && row < static_cast<int>(FTrials.size()) ? FTrials[static_cast<std::size_t>(row)].Partner
                                                              : nullptr;
}

void TfmSettledExchange::ChooseBan(int index)
{
    const TInst& inst = FDoc.Inst();
    // The value is the class's index in the instance, not the combo row. No choice gives -1, which
    // the range check below turns into a null target.
    const int ban = index >= 0 ? FBanCombo->itemData(index).toInt() : -1;
    FBan2 = ban >= 0 && ban < inst.Bans().Count() ? inst.Bans()[ban] : nullptr;
    RefreshSuggestions();
}

void TfmSettledExchange::RefreshSuggestions()
{
    // Emptying the list may already trigger ShowSelected; with nothing selected it merely shows
    // the hint.
    FPartnerList->clear();
    FTrials.clear();
    TBan* own = FStudent1 ? FStudent1->SettledBan() : nullptr;
    FChanges->SetBans(own, FBan2);
    // When the target is the student's own class the list stays empty without a message; Execute
    // is what reports it.
    if (FStudent1 && FBan2 && FBan2 != own) {
        QString error;
        // The trials stay in the order received, which becomes the order of the rows.
        FTrials = FDoc.TryExchanges(FStudent1, FBan2, &error);
        if (!error.isEmpty())
            TMessageBox::Error(this, error);
        for (const T调班试算& t : FTrials) {
            // Constructing the item with the list as parent appends it and hands it over, so its
            // row equals the trial's position in FTrials.
            auto* item = new QListWidgetItem(t.Partner->Xingming(), FPartnerList);
            item->setToolTip(
                QStringLiteral("调班后总评价 %1").arg(TExchangeChangesView::FormatScore(t.Evaluation)));
        }
    }
    // No partner is preselected, so 执行 cannot exchange with someone the user did not pick.
    FPartnerList->setCurrentRow(-1);
    FPartnerList->clearSelection();
    // Called directly because an unchanged selection sends no signal, and the changes view would
    // then keep showing an earlier trial.
    ShowSelected();
}

void TfmSettledExchange::ShowSelected()
{
    const QList<QListWidgetItem*> selected = FPartnerList->selectedItems();
    const int row = selected.isEmpty() ? -1 : FPartnerList->row(selected.first());
    // The pointer into FTrials is needed only during the call, so a later refresh may replace the
    // vector.
    FChanges->ShowTrial(row >= 0 && row < static_cast<int>(FTrials.size())
                            ? &FTrials[static_cast<std::size_t>(row)]
                            : nullptr);
}

void TfmSettledExchange::Execute()
{
    if (!FStudent1) {
        TMessageBox::Information(this, QStringLiteral("请确定需要调班的学生!"));
        return;
    }
    // Has to come before the comparison of classes: with no target and a student who has no class,
    // two nulls would compare equal and give the wrong message.
    if (!FBan2) {
        TMessageBox::Information(this, QStringLiteral("请确定目标班级!"));
        return;
    }
    if (FBan2 == FStudent1->SettledBan()) {
        TMessageBox::Information(this, QStringLiteral("目标班级不能与当前班级相同!"));
        return;
    }
    // An empty list ends here as well, since nothing can be selected in it.
    TStudent* partner = Student2();
    if (!partner) {
        TMessageBox::Information(this, QStringLiteral("请正确选择需要对调的学生!"));
        return;
    }
    ExchangeWith(partner);
}

void TfmSettledExchange::ExchangeWith(TStudent* partner)
{
    // The partner is passed as a plain pointer, so it stays usable when the refresh clears the
    // FTrials entry it was read from.
    if (FDoc.ExchangeSettled(FStudent1, partner))
        accept();
    else
        RefreshSuggestions(); // the placement is not what the list was made from
}

bool TfmSettledExchange::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FStudentEdit && event->type() == QEvent::MouseButtonDblClick)
        RefreshSuggestions();
    // The event is passed on after the refresh, so the line edit still handles the double click
    // itself.
    return QDialog::eventFilter(watched, event);
}

bool RunExchangeDialog(QWidget* parent, TInstDocument& doc, TStudent* student, TBan* initialBan)
{
    TfmSettledExchange dialog(doc, student, initialBan, parent);
    // accept is called only after a successful exchange, so true means one was made; 取消 or closing
    // the window gives false.
    return dialog.exec() == QDialog::Accepted;
}
