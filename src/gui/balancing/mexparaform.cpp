/*
 * Lets the user edit the bounds and title of one segment, writing each committed value straight
 * into FInfo. An edit is committed when it is left: CommitBound parses the text, stores the bound
 * or -1, prints it back through ShowBound and then has an automatic title rebuilt. The emptiness
 * of the two bound edits is what tells RefreshNativeTitle and Check that a bound is missing, so a
 * stored bound and its text must change together. Accepting commits all the edits once more and
 * closes only if Check passes.
 */
#include "gui/balancing/mexparaform.h"
#include "gui/shell/dialogbuttons.h"

#include "gui/shell/messagebox.h"

#include "core/balancing/mexpara.h"
#include "core/common/numeric.h"
#include "core/division/inst.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

namespace {

// ShowBound writes this prefix and CommitBound strips it, so both must take it from here. Rank 5
// on the meH side reads "顺数第5名", on the other side "倒数第5名".
QString RankPrefix(TMextremeKind side)
{
    return side == meH ? QStringLiteral("顺数第") : QStringLiteral("倒数第");
}

} // namespace

// inst, plan, info and back are kept by reference or pointer and must outlive the dialog. The
// segment basis is read once, so the basis line, the parsing and the order check agree for as long
// as the dialog is open.
TFMMexpara::TFMMexpara(const TInst& inst, TMextremeKind side, const TMexparasPlan& plan, TMexparaInfo& info,
                       const TMexparaInfo* back, QWidget* parent)
    : QDialog(parent), FInst(inst), FSide(side), FPBStyle(inst.PBStyle()), FPlan(plan), FInfo(info),
      FBack(back)
{
    setObjectName(QStringLiteral("mexparaDialog"));
    setWindowTitle(QStringLiteral("段落定义"));

    auto* warning = new QLabel(side == meH ? QStringLiteral("注意：高分段落定义时须确保左边界优于右边界!")
                                           : QStringLiteral("注意：低分段落定义时须确保左边界逊于右边界!"),
                               this);
    warning->setObjectName(QStringLiteral("warningLabel"));
    QPalette red = warning->palette();
    red.setColor(QPalette::WindowText, QColor(192, 0, 0));
    warning->setPalette(red);
    auto* basis =
        new QLabel(FPBStyle == pbs分值
                       ? QStringLiteral("当前任务所使用段落界定依据:'分值',如需采用'名次'可在系统选项设置")
                       : QStringLiteral("当前任务所使用段落界定依据:'名次',如需采用'分值'可在系统选项设置"),
                   this);
    basis->setObjectName(QStringLiteral("basisLabel"));
    basis->setWordWrap(true);

    FLeftEdit = new QLineEdit(this);
    FLeftEdit->setObjectName(QStringLiteral("leftLineEdit"));
    FRightEdit = new QLineEdit(this);
    FRightEdit->setObjectName(QStringLiteral("rightLineEdit"));
    FLeftIncluded = new QCheckBox(QStringLiteral("包含左边界"), this);
    FLeftIncluded->setObjectName(QStringLiteral("leftIncludedCheckBox"));
    FRightIncluded = new QCheckBox(QStringLiteral("包含右边界"), this);
    FRightIncluded->setObjectName(QStringLiteral("rightIncludedCheckBox"));
    FTitleIsNative = new QCheckBox(QStringLiteral("自动命名"), this);
    FTitleIsNative->setObjectName(QStringLiteral("titleIsNativeCheckBox"));
    FTitleEdit = new QLineEdit(this);
    FTitleEdit->setObjectName(QStringLiteral("titleLineEdit"));

    auto* bounds = new QFormLayout;
    auto* leftRow = new QHBoxLayout;
    leftRow->addWidget(FLeftEdit, 1);
    leftRow->addWidget(FLeftIncluded);
    auto* rightRow = new QHBoxLayout;
    rightRow->addWidget(FRightEdit, 1);
    rightRow->addWidget(FRightIncluded);
    bounds->addRow(QStringLiteral("左边界"), leftRow);
    bounds->addRow(QStringLiteral("右边界"), rightRow);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(FTitleEdit, 1);
    titleRow->addWidget(FTitleIsNative);
    bounds->addRow(QStringLiteral("段落命名"), titleRow);
    // Tab goes through the rows as they read: each bound, then whether it is included.
    setTabOrder(FLeftEdit, FLeftIncluded);
    setTabOrder(FLeftIncluded, FRightEdit);
    setTabOrder(FRightEdit, FRightIncluded);
    setTabOrder(FRightIncluded, FTitleEdit);
    setTabOrder(FTitleEdit, FTitleIsNative);

    QDialogButtonBox* buttons = OkCancelButtons(this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFMMexpara::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(warning);
    layout->addWidget(basis);
    layout->addLayout(bounds);
    layout->addWidget(buttons);
    // Wide enough for the basis line on one line.
    setMinimumWidth(basis->fontMetrics().horizontalAdvance(basis->text()) + 40);

    // The widgets are filled before their signals are connected, so that loading does not run the
    // handlers and write back into FInfo. For the same reason the title edit is enabled or
    // disabled by hand here.
    FLeftIncluded->setChecked(FInfo.Interval.LeftIncluded);
    FRightIncluded->setChecked(FInfo.Interval.RightIncluded);
    FTitleIsNative->setChecked(FInfo.TitleIsNative);
    FTitleEdit->setText(FInfo.Title);
    FTitleEdit->setEnabled(!FInfo.TitleIsNative);
    ShowBound(true);
    ShowBound(false);

    FLeftEdit->installEventFilter(this);
    FRightEdit->installEventFilter(this);
    connect(FLeftEdit, &QLineEdit::editingFinished, this, [this] { CommitBound(true); });
    connect(FRightEdit, &QLineEdit::editingFinished, this, [this] { CommitBound(false); });
    connect(FTitleEdit, &QLineEdit::editingFinished, this, &TFMMexpara::CommitTitle);
    connect(FLeftIncluded, &QCheckBox::toggled, this, [this](bool on) {
        FInfo.Interval.LeftIncluded = on;
        RefreshNativeTitle();
    });
    connect(FRightIncluded, &QCheckBox::toggled, this, [this](bool on) {
        FInfo.Interval.RightIncluded = on;
        RefreshNativeTitle();
    });
    // The flag is stored first because RefreshNativeTitle returns at once while it is false.
    // Switching automatic naming off leaves the generated title in the edit as the start of a
    // manual one.
    connect(FTitleIsNative, &QCheckBox::toggled, this, [this](bool on) {
        FInfo.TitleIsNative = on;
        FTitleEdit->setEnabled(!on);
        if (on)
            RefreshNativeTitle();
    });
}

// With both bounds missing the text ends in "左边界,右边界". With neither it would end at the colon, so
// Check calls it only when at least one is missing.
QString TFMMexpara::MissingBoundsText(bool left, bool right)
{
    QStringList missing;
    if (left)
        missing << QStringLiteral("左边界");
    if (right)
        missing << QStringLiteral("右边界");
    return QStringLiteral("请正确填写段落边界:") + missing.join(QLatin1Char(','));
}

QString TFMMexpara::OrderText(TMextremeKind side)
{
    return side == meH ? QStringLiteral("高分方向段落须保证左边界优于右边界!")
                       : QStringLiteral("低分方向段落须保证左边界逊于右边界!");
}

// The anchors and the "+" make the whole title count and refuse an empty one. "A-1" and "<=60"
// pass; a space, a comma, an underscore or a full-width bracket fails. The expression is static,
// so it is built only once.
bool TFMMexpara::TitleCharsOk(const QString& title)
{
    static const QRegularExpression allowed(
        QStringLiteral("^[()\\-.0-9<=>A-Z\\[\\]a-z\\x{4E00}-\\x{9FA5}]+$"));
    return allowed.match(title).hasMatch();
}

// A bound of -1 means "not set" and shows as an empty edit. Setting the text from code also clears
// the edit's modified flag, which eventFilter relies on.
void TFMMexpara::ShowBound(bool left)
{
    QLineEdit* edit = left ? FLeftEdit : FRightEdit;
    const TMPInterval& iv = FInfo.Interval;
    if (FPBStyle == pbs分值) {
        const double mark = left ? iv.LeftMark : iv.RightMark;
        edit->setText(mark == -1.0 ? QString() : FloatToStr(mark));
    } else {
        const int order = left ? iv.LeftOrder : iv.RightOrder;
        edit->setText(order == -1 ? QString()
                                  : RankPrefix(FSide) + QString::number(order) + QStringLiteral("名"));
    }
}

TFMMexpara::~TFMMexpara()
{
    // The edits are destroyed after this part of the dialog: their last focus change must reach
    // neither the filter nor the handlers of a dialog that is half gone.
    for (QLineEdit* edit : {FLeftEdit, FRightEdit, FTitleEdit}) {
        edit->removeEventFilter(this);
        edit->blockSignals(true);
    }
    for (QCheckBox* box : {FLeftIncluded, FRightIncluded, FTitleIsNative})
        box->blockSignals(true);
}

bool TFMMexpara::eventFilter(QObject* watched, QEvent* event)
{
    // Under ranks the edit shows "顺数第n名" while it rests and the bare number while it is typed in.
    if (event->type() == QEvent::FocusIn && FPBStyle == pbs名次 &&
        (watched == FLeftEdit || watched == FRightEdit)) {
        auto* edit = static_cast<QLineEdit*>(watched);
        const int order = edit == FLeftEdit ? FInfo.Interval.LeftOrder : FInfo.Interval.RightOrder;
        // The modified flag is set once the user types, so text not yet committed survives a
        // return of the focus. The filter runs before the edit handles the event, and passing the
        // event on lets the edit take the focus as usual.
        if (order != -1 && !edit->isModified())
            edit->setText(QString::number(order));
    }
    return QDialog::eventFilter(watched, event);
}

// Turns the text of one edit into its bound under the current basis. Unreadable text becomes -1
// and thus an empty edit, without a message; the user is told only when Check runs.
void TFMMexpara::CommitBound(bool left)
{
    QLineEdit* edit = left ? FLeftEdit : FRightEdit;
    QString text = edit->text().trimmed();
    TMPInterval& iv = FInfo.Interval;
    if (FPBStyle == pbs名次) {
        // The resting long form reads as its number, so that committing an untouched edit keeps it.
        const QString prefix = RankPrefix(FSide);
        // For "顺数第12名" the prefix has 3 characters and the text 6, so mid(3, 2) leaves "12". A
        // bare number lacks the prefix and is parsed as it is.
        if (text.startsWith(prefix) && text.endsWith(QStringLiteral("名")))
            text = text.mid(prefix.size(), text.size() - prefix.size() - 1);
        bool ok = false;
        const int order = text.toInt(&ok);
        // A left rank starts at 1, while a right rank of 0 is still stored. Check then refuses
        // that 0, because the right rank must exceed the left one.
        const bool valid = ok && (left ? order > 0 : order >= 0);
        (left ? iv.LeftOrder : iv.RightOrder) = valid ? order : -1;
    } else {
        bool ok = false;
        const double mark = text.toDouble(&ok);
        const bool valid = ok && std::isfinite(mark) && mark >= 0;
        (left ? iv.LeftMark : iv.RightMark) = valid ? mark : -1.0;
    }
    // The edit must be redrawn before the title is refreshed, since RefreshNativeTitle looks at
    // the texts of the edits and not at the stored bounds.
    ShowBound(left);
    edit->setModified(false);
    RefreshNativeTitle();
}

// An automatic title belongs to RefreshNativeTitle, so the edit is read only under manual naming.
void TFMMexpara::CommitTitle()
{
    if (!FInfo.TitleIsNative)
        FInfo.Title = FTitleEdit->text();
}

// Rebuilds the title after a change of a bound or of its inclusion, and leaves a manual title
// alone. While either bound is missing the automatic title is empty, so no name built on a -1 can
// appear.
void TFMMexpara::RefreshNativeTitle()
{
    if (!FInfo.TitleIsNative)
        return;
    FInfo.Title = !FLeftEdit->text().isEmpty() && !FRightEdit->text().isEmpty()
                      ? FInfo.CalcNativeTitle(FSide, FPBStyle)
                      : QString();
    FTitleEdit->setText(FInfo.Title);
}

// Stops at the first check that fails, so the user sees one message at a time. It reads what the
// commit methods have stored and shown, hence it must run after them.
bool TFMMexpara::Check()
{
    const bool leftEmpty = FLeftEdit->text().isEmpty();
    const bool rightEmpty = FRightEdit->text().isEmpty();
    if (leftEmpty || rightEmpty) {
        TMessageBox::Information(this, MissingBoundsText(leftEmpty, rightEmpty));
        return false;
    }
    const TMPInterval& iv = FInfo.Interval;
    // Marks fall from left to right on the high side (600 to 550) and rise on the low side (200 to
    // 250). Ranks are counted from the side's own end, so they rise on both sides (1 to 10). Equal
    // bounds are refused, whether or not they are included.
    const bool ordered = FPBStyle == pbs分值
                             ? (FSide == meH ? iv.LeftMark > iv.RightMark : iv.LeftMark < iv.RightMark)
                             : iv.LeftOrder < iv.RightOrder;
    if (!ordered) {
        TMessageBox::Information(this, OrderText(FSide));
        return false;
    }
    bool titleOk = !FInfo.Title.isEmpty() && TitleCharsOk(FInfo.Title);
    // The segment being edited is still in the plan under its old title, so it is skipped by its
    // address; otherwise keeping the title would count as a duplicate. For a new segment FBack is
    // null and every item is compared.
    for (int i = 0; titleOk && i < FPlan.Count(); ++i) {
        const TMexparaInfo* other = FPlan.Item(i);
        if (other != FBack && other->Title == FInfo.Title)
            titleOk = false;
    }
    if (!titleOk) {
        TMessageBox::Information(this, TitleText());
        return false;
    }
    return true;
}

// A refusal leaves the committed values in FInfo, ready for the next try. The bounds go first
// because committing them may rewrite an automatic title.
void TFMMexpara::accept()
{
    // What is typed counts as if the edit had been left, whichever way 确定 was reached.
    CommitBound(true);
    CommitBound(false);
    CommitTitle();
    if (Check())
        QDialog::accept();
}
