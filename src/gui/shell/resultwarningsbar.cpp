/*
 * Collects a task's result and input warnings into one clickable line and a full list. Document
 * signals lead to Refresh, which rebuilds the stored warnings and the uncut line, then shows or
 * hides the bar. UpdateLine and ShowList work from those stored copies and do not read the task
 * again. Resizing therefore only cuts the line anew.
 */
#include "gui/shell/resultwarningsbar.h"

#include "gui/shell/instdocument.h"

#include "core/division/inst.h"
#include "core/results/resultwarnings.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TResultWarningsBar::TResultWarningsBar(TInstDocument* doc, QWidget* parent)
    : QFrame(parent), FDoc(doc), FIcon(new QLabel(this)), FText(new QLabel(this)),
      FButton(new QPushButton(QStringLiteral("查看全部…"), this))
{
    setObjectName(QStringLiteral("resultWarningsBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xff, 0xf4, 0xd6));
    p.setColor(QPalette::WindowText, QColor(0x5a, 0x3d, 0x00));
    setPalette(p);
    // The hand covers the whole frame because a click anywhere on it opens the list; the button
    // sets its own arrow back.
    setCursor(Qt::PointingHandCursor);

    const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize);
    FIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(icon, icon));
    FText->setObjectName(QStringLiteral("resultWarningsLabel"));
    FText->setTextFormat(Qt::PlainText);
    // Lets the label become narrower than its text. Otherwise a long warning would impose its
    // width on the window and the text would not need cutting.
    FText->setMinimumWidth(1);
    FButton->setObjectName(QStringLiteral("showWarningsButton"));
    FButton->setCursor(Qt::ArrowCursor);
    connect(FButton, &QPushButton::clicked, this, &TResultWarningsBar::ShowList);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 3, 4, 3);
    layout->addWidget(FIcon);
    layout->addWidget(FText, 1);
    layout->addWidget(FButton);

    connect(FDoc, &TInstDocument::Executed, this, &TResultWarningsBar::Refresh);
    connect(FDoc, &TInstDocument::UnExecuted, this, &TResultWarningsBar::Refresh);
    connect(FDoc, &TInstDocument::Exchanged, this, &TResultWarningsBar::Refresh);
    connect(FDoc, &TInstDocument::SansChanged, this, &TResultWarningsBar::Refresh);
    // The signals report only later changes, so the initial state has to be read here.
    Refresh();
}

void TResultWarningsBar::Refresh()
{
    const TInst& inst = FDoc->Inst();
    const TResultWarnings result = CollectResultWarnings(inst);
    FResultCount = static_cast<int>(result.Texts.size());
    // Result warnings go in before the input ones, so the line quotes an input warning only when
    // the result has none.
    FWarnings = result.Texts;
    for (const QString& w : inst.InputWarnings())
        FWarnings << QStringLiteral("名单：") + w;
    // With nothing to report, the old line is dropped too, so LineText is empty while the bar is
    // hidden.
    if (FWarnings.isEmpty()) {
        FLine.clear();
        hide();
        return;
    }
    QStringList counts;
    if (result.UnmetWishes > 0)
        counts << QStringLiteral("%1名优先学生未如愿").arg(result.UnmetWishes);
    if (result.UnspreadGroups > 0)
        counts << QStringLiteral("%1个分散组未分散").arg(result.UnspreadGroups);
    if (!inst.InputWarnings().isEmpty())
        counts << QStringLiteral("名单警告%1条").arg(inst.InputWarnings().size());
    // Three result texts with 2 unmet wishes and 1 unspread group, plus 1 input warning, give a
    // total of 4 and three counts in the brackets. The last two values go in with one arg call, so
    // a percent sign and digit inside a warning are not taken for a placeholder.
    FLine = QStringLiteral("%1条警告（%2）：%3")
                .arg(FWarnings.size())
                .arg(counts.join(QStringLiteral("，")), FWarnings.first());
    // The label may not have its final width yet; the resize that follows cuts the text again.
    UpdateLine();
    show();
}

QString TResultWarningsBar::LineText() const
{
    return FLine;
}

void TResultWarningsBar::UpdateLine()
{
    // One line however long the first warning is; the whole of it is in the tooltip and the list.
    FText->setText(FText->fontMetrics().elidedText(FLine, Qt::ElideRight, std::max(1, FText->width())));
    FText->setToolTip(FWarnings.join(QLatin1Char('\n')));
}

void TResultWarningsBar::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // Cuts from the full line, not from the text on show, so widening the bar brings hidden words
    // back.
    UpdateLine();
}

void TResultWarningsBar::mouseReleaseEvent(QMouseEvent* event)
{
    // The button must be released inside the frame, so dragging off it before letting go cancels
    // the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        ShowList();
    QFrame::mouseReleaseEvent(event);
}

void TResultWarningsBar::ShowList()
{
    if (FWarnings.isEmpty())
        return;
    auto* dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("resultWarningsDialog"));
    // Closing frees the dialog and its children, so no pointer to it is kept. Each call builds a
    // new window.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("分班结果警告"));
    auto* list = new QListWidget(dialog);
    list->setObjectName(QStringLiteral("warningsListWidget"));
    list->setWordWrap(true);
    list->setAlternatingRowColors(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The list gets the warnings as they are now; a later Refresh does not change a window that is
    // already open.
    list->addItems(FWarnings);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(
        QStringLiteral("以下情况不影响分班结果的使用，但请留意（可用“调班”或“互斥分散”调整）："), dialog));
    layout->addWidget(list, 1);
    layout->addWidget(buttons);
    dialog->resize(640, 360);
    dialog->open();
}
