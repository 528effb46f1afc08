/*
 * Shows five strength values in rows that can be lowered, raised, reset or typed over, and hands
 * them out as one set. Each row is driven by a TSettingItem in FRows, whose index ties it to a
 * field of TPC0EValues. Apply commits all the rows and then emits applied with the values; accept
 * does the same and closes, while reject drops unfinished typing and emits nothing. The rows'
 * editing must be discarded before the dialog closes, because closing moves the focus.
 */
#include "gui/division/pc0ebookform.h"

#include "core/division/ckbook.h"
#include "core/division/enums.h"
#include "core/division/pc0etext.h"
#include "gui/division/settingitem.h"

#include <QCoreApplication>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton* MakeButton(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    // A click leaves the focus in the edit, so that the click itself reads the row being edited and
    // reports an unreadable value; a message box raised by a focus change in the middle of a click
    // would swallow the click. The buttons are still reached with Tab.
    button->setFocusPolicy(Qt::TabFocus);
    // With automatic defaults off, only the button given setDefault, here "确定", answers Enter.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// current serves only to fill the rows and is not kept. Changes leave the dialog through the
// applied signal, so the receiver has to store them.
TFMPC0EBook::TFMPC0EBook(const TPC0EBook& current, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("pc0eBookDialog"));
    setWindowTitle(QStringLiteral("优化调节"));

    auto* intro =
        new QLabel(QStringLiteral("通常情况下，系统会自动调节各项指标。\n"
                                  "某些特定情况要求下（如分类人数均衡项目较多、高低分均衡要求苛刻等），"
                                  "若对某些性能指标不够满意，则用户可以酌情调节相应指标强度，"
                                  "以进一步优化整体分班效果。"),
                   this);
    intro->setObjectName(QStringLiteral("introLabel"));
    intro->setWordWrap(true);
    QFont bold = intro->font();
    bold.setBold(true);
    intro->setFont(bold);
    QPalette green = intro->palette();
    green.setColor(QPalette::WindowText, QColor(0, 128, 0));
    intro->setPalette(green);

    auto* group = new QGroupBox(QStringLiteral("各项目指标强度优化调节"), this);
    group->setObjectName(QStringLiteral("pc0eGroupBox"));
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(8);

    const TPC0EValues values = PC0EValuesOfBook(current);
    struct TRowDef
    {
        // The key is the stem of the object names in its row: "san" gives sanLabel, sanLineEdit,
        // sanLowerButton, sanRaiseButton and sanResetButton.
        const char* Key;
        QString Label;
        double Value;
    };
    // The order of this table is fixed by Values(), which reads the rows by index. Swapping two
    // entries here alone would send each value out under the other's name.
    const TRowDef defs[] = {
        {"maverage", QStringLiteral("平均分均衡"), values.Maverage},
        {"mextremeH", QStringLiteral("高分方向均衡"), values.MextremeH},
        {"mextremeL", QStringLiteral("低分方向均衡"), values.MextremeL},
        {"divisionItem", QStringLiteral("分类人数均衡"), values.DivisionItem},
        {"san", QStringLiteral("互斥分散"), values.San},
    };
    // Wide enough for the longest text a row can show.
    const int editWidth = fontMetrics().horizontalAdvance(PC0EText(kPC0EMin)) +
                          fontMetrics().horizontalAdvance(QLatin1Char('0')) * 4;
    // The bound of 5 has to match both this table and FRows. A new row needs an entry here, a
    // place in FRows and a line in Values().
    for (int r = 0; r < 5; ++r) {
        const QString key = QLatin1String(defs[r].Key);
        auto* label = new QLabel(defs[r].Label, group);
        label->setObjectName(key + QStringLiteral("Label"));
        auto* edit = new QLineEdit(group);
        edit->setObjectName(key + QStringLiteral("LineEdit"));
        edit->setMinimumWidth(editWidth);
        edit->setAlignment(Qt::AlignCenter);
        label->setBuddy(edit);
        QPushButton* lower = MakeButton(QStringLiteral("<降低"), key + QStringLiteral("LowerButton"), group);
        QPushButton* raise = MakeButton(QStringLiteral("提升>"), key + QStringLiteral("RaiseButton"), group);
        QPushButton* reset = MakeButton(QStringLiteral("重置"), key + QStringLiteral("ResetButton"), group);
        grid->addWidget(label, r, 0);
        grid->addWidget(lower, r, 1);
        grid->addWidget(edit, r, 2);
        grid->addWidget(raise, r, 3);
        grid->addWidget(reset, r, 4);
        FRows[static_cast<std::size_t>(r)] = new TSettingItem(defs[r].Value, edit, lower, raise, reset, this);
    }
    // Spare width goes to the edits, so the buttons keep their own size.
    grid->setColumnStretch(2, 1);

    FOkButton = MakeButton(QStringLiteral("确定"), QStringLiteral("okButton"), this);
    FOkButton->setDefault(true);
    QPushButton* cancel = MakeButton(QStringLiteral("取消"), QStringLiteral("cancelButton"), this);
    QPushButton* apply = MakeButton(QStringLiteral("应用"), QStringLiteral("applyButton"), this);
    connect(FOkButton, &QPushButton::clicked, this, &TFMPC0EBook::accept);
    connect(cancel, &QPushButton::clicked, this, &TFMPC0EBook::reject);
    connect(apply, &QPushButton::clicked, this, &TFMPC0EBook::Apply);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FOkButton);
    buttons->addWidget(cancel);
    buttons->addWidget(apply);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->addWidget(intro);
    layout->addWidget(group);
    layout->addLayout(buttons);
    // The window is held at the size its layout asks for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The dialog opens with every row in display form; an edit shows its bare value once entered.
    FOkButton->setFocus();
}

// Only collects what the rows hold and commits nothing. Apply calls it after the commits, so that
// text still being typed is counted.
TPC0EValues TFMPC0EBook::Values() const
{
    TPC0EValues v;
    v.Maverage = FRows[0]->Ehance();
    v.MextremeH = FRows[1]->Ehance();
    v.MextremeL = FRows[2]->Ehance();
    v.DivisionItem = FRows[3]->Ehance();
    v.San = FRows[4]->Ehance();
    return v;
}

// Stops at the first row that cannot be committed and returns false without emitting, so a
// receiver never gets a partly read set. Rows before the failing one stay committed.
bool TFMPC0EBook::Apply()
{
    for (TSettingItem* row : FRows)
        if (!row->Commit())
            return false;
    emit applied(Values());
    return true;
}

void TFMPC0EBook::accept()
{
    // A value that could not be read keeps the dialog open for correction.
    if (!Apply())
        return;
    // The values have already been sent, so ending the editing here loses nothing and spares the
    // rows a second reading when the focus leaves.
    for (TSettingItem* row : FRows)
        row->DiscardEditing();
    QDialog::accept();
}

// Also reached with Escape. Values sent earlier with "应用" are not taken back.
void TFMPC0EBook::reject()
{
    // Closing takes the focus from the edit; what was typed must not be read, nor reported.
    for (TSettingItem* row : FRows)
        row->DiscardEditing();
    QDialog::reject();
}
