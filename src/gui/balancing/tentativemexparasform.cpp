/*
 * Switches point-by-point balancing of one side on or off by filling or emptying a segment plan
 * and handing it to the task document. Enable gets the segments from a tentative scheme and adds
 * them to FPlan, Disable deletes every item, and both end in ApplyPlan. The buttons follow the
 * segments the subject itself holds, not the plan, so ShowState runs after each attempt, applied
 * or refused.
 */
#include "gui/balancing/tentativemexparasform.h"

#include "gui/shell/instdocument.h"
#include "gui/shell/messagebox.h"

#include "core/balancing/mexpara.h"
#include "core/balancing/msubject.h"
#include "core/balancing/tentativeschemepoint.h"
#include "core/common/zeberror.h"
#include "core/division/inst.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// doc and subject are held by reference and must outlive the dialog. The plan is built for the
// same subject and side that ApplyPlan later names to the document.
TFMTentativeMexparas::TFMTentativeMexparas(TInstDocument& doc, TMSubject& subject, TMextremeKind side,
                                           QWidget* parent)
    : QDialog(parent), FDoc(doc), FSubject(subject), FSide(side),
      FPlan(std::make_unique<TMexparasPlan>(&doc.Inst(), &subject, side))
{
    setObjectName(QStringLiteral("tentativeMexparasDialog"));
    setWindowTitle(side == meH ? QStringLiteral("高分均衡") : QStringLiteral("低分均衡"));

    auto* heading = new QLabel(side == meH ? QStringLiteral("【超强逐点均衡(尖子)】")
                                           : QStringLiteral("【超强逐点均衡(差生)】"),
                               this);
    heading->setObjectName(QStringLiteral("headingLabel"));
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    heading->setFont(bold);
    // The description's line breaks are carriage returns in the system's text.
    QString description = QStringLiteral(
        "\"超强逐点均衡\"模式下，系统努力避免一般情形下按分段均衡有时候相对机械不够细腻的问题，进一步提升总体"
        "综合效果。"
        "\r\r——该模式非基于常规线性段落划分，而是属于“分数点”级别的精细均衡，所以不必进行任何段落设置。"
        "\r——该模式下系统可能稍微降低其它性能指标，对\"公平分配\"有强烈需求者酌情选用。");
    auto* text = new QLabel(description.replace(QLatin1Char('\r'), QLatin1Char('\n')), this);
    text->setObjectName(QStringLiteral("descriptionLabel"));
    text->setWordWrap(true);
    text->setMinimumWidth(420);

    FEnableButton = new QPushButton(QStringLiteral("启用"), this);
    FEnableButton->setObjectName(QStringLiteral("enableButton"));
    // None of the three buttons is an automatic default, so Enter pressed by chance neither
    // switches the balancing nor closes the dialog.
    FEnableButton->setAutoDefault(false);
    FDisableButton = new QPushButton(QStringLiteral("停用"), this);
    FDisableButton->setObjectName(QStringLiteral("disableButton"));
    FDisableButton->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &TFMTentativeMexparas::reject);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(FEnableButton);
    row->addWidget(FDisableButton);
    row->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(text, 1);
    layout->addLayout(row);
    layout->addWidget(buttons);

    connect(FEnableButton, &QPushButton::clicked, this, &TFMTentativeMexparas::Enable);
    connect(FDisableButton, &QPushButton::clicked, this, &TFMTentativeMexparas::Disable);
    ShowState();
}

// Defined here because the header only declares TMexparasPlan, and unique_ptr needs the full type
// to delete it.
TFMTentativeMexparas::~TFMTentativeMexparas() = default;

QString TFMTentativeMexparas::NotSuitableText(TMextremeKind side)
{
    return QStringLiteral("当前数据不适合启用") + MextremeKindToCHChar(side) +
           QStringLiteral("分超强逐点精细均衡!");
}

// Exactly one of the two buttons is enabled. Any segment on the side counts as "on", however it
// was made, so Enable can be clicked only when the side has none.
void TFMTentativeMexparas::ShowState()
{
    const bool some = FSubject.MextremeHLSides(FSide)->Mexparas().Count() > 0;
    FEnableButton->setEnabled(!some);
    FDisableButton->setEnabled(some);
}

void TFMTentativeMexparas::Enable()
{
    // Subjects are compared by address: the dialog must have been given the very object the task
    // returns as its total subject.
    if (FDoc.Inst().neoZKMSubject() != &FSubject) {
        TMessageBox::Error(this, QStringLiteral("单科逐点均衡不可以!"));
        return;
    }
    // The segments are collected outside the plan first, so an error or an empty result returns
    // with FPlan untouched. Only EZebError is turned into a message; other exceptions pass
    // through.
    std::vector<std::unique_ptr<TMexparaInfo>> infos;
    try {
        TTentativeScheme拟值 scheme(&FDoc.Inst(), &FSubject, FSide);
        scheme.GetMexparaInfos(infos);
    } catch (const EZebError& e) {
        TMessageBox::Error(this, e.Message());
        return;
    }
    if (infos.empty()) {
        TMessageBox::Information(this, NotSuitableText(FSide));
        return;
    }
    // Ownership of each segment moves to the plan, which leaves only null pointers in infos.
    for (auto& info : infos)
        FPlan->AddItem(std::move(info));
    ApplyPlan(QStringLiteral("已启用超强逐点均衡!"));
}

void TFMTentativeMexparas::Disable()
{
    // Deleting from the end keeps the remaining indexes valid. The loop relies on DelItem lowering
    // Count by the time it returns.
    while (FPlan->Count() > 0)
        FPlan->DelItem(FPlan->Item(FPlan->Count() - 1));
    ApplyPlan(QStringLiteral("已停用超强逐点均衡!"));
}

// The buttons are brought up to date before either message box opens, so they already show the
// true state behind it.
void TFMTentativeMexparas::ApplyPlan(const QString& doneText)
{
    QString error;
    if (!FDoc.ApplyMexparasPlan(&FSubject, FSide, *FPlan, &error)) {
        // The side keeps the task's segments; the plan follows it again.
        FPlan->DoCancel();
        ShowState();
        TMessageBox::Error(this, error);
        return;
    }
    ShowState();
    TMessageBox::Information(this, doneText);
}

// The result of exec is ignored because each switch has already been applied by the time the
// dialog closes.
void RunTentativeMexparasDialog(QWidget* parent, TInstDocument& doc, TMSubject& subject, TMextremeKind side)
{
    TFMTentativeMexparas dialog(doc, subject, side, parent);
    dialog.exec();
}
