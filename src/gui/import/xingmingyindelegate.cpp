#include "gui/import/xingmingyindelegate.h"

#include "gui/import/xmtablemodel.h"
#include "gui/pronunciation/xingmingyinselectform.h"
#include "gui/shell/messagebox.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

TXingmingYinEdit::TXingmingYinEdit(QWidget* parent) : QLineEdit(parent), FButton(new QToolButton(this))
{
    FButton->setObjectName(QStringLiteral("dropDownButton"));
    FButton->setArrowType(Qt::DownArrow);
    FButton->setCursor(Qt::ArrowCursor);
    // Clicking the button must not take the focus from the text: losing it would end the edit.
    FButton->setFocusPolicy(Qt::NoFocus);
    FButton->setToolTip(QStringLiteral("选择读音(Alt+↓)"));
    connect(FButton, &QToolButton::clicked, this, &TXingmingYinEdit::DropDownRequested);
}

void TXingmingYinEdit::SetHasCandidates(bool has)
{
    FButton->setEnabled(has);
}

void TXingmingYinEdit::keyPressEvent(QKeyEvent* event)
{
    const bool altDown = event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier);
    if (altDown || (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier)) {
        // The event is accepted even without candidates, so the key reaches neither the base line
        // edit nor the parent widget.
        if (FButton->isEnabled())
            emit DropDownRequested();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TXingmingYinEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    const int side = height();
    // The button is as wide as a scroll bar plus 2 pixels, but no wider than it is high: with an
    // extent of 16, a height of 24 gives 18 and a height of 14 gives 14. The same width becomes
    // the right text margin, which keeps the text from running under the button.
    const int width = std::min(side, style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2);
    FButton->setGeometry(this->width() - width, 0, width, side);
    setTextMargins(0, 0, width, 0);
}

TXingmingYinDelegate::TXingmingYinDelegate(QAbstractItemView* view) : QStyledItemDelegate(view), FView(view)
{
}

QWidget* TXingmingYinDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const
{
    const QVariant candidates = index.data(TXMTableModel::CandidatesRole);
    // Invalid means a column without readings, which gets the standard editor. An empty list still
    // gets the special editor, with its button disabled.
    if (!candidates.isValid())
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* editor = new TXingmingYinEdit(parent);
    editor->setFrame(false);
    editor->SetHasCandidates(!candidates.toStringList().isEmpty());
    auto* self = const_cast<TXingmingYinDelegate*>(this);
    const QPersistentModelIndex at(index);
    connect(editor, &TXingmingYinEdit::DropDownRequested, self,
            [self, editor, at] { self->DropDown(editor, at); });
    return editor;
}

void TXingmingYinDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                        const QModelIndex& index) const
{
    auto* yinEdit = qobject_cast<TXingmingYinEdit*>(editor);
    if (!yinEdit) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // The model also returns true for unchanged text, so leaving an untouched cell brings up no
    // message.
    if (model->setData(index, yinEdit->text(), Qt::EditRole))
        return;
    // Told once the editor has closed: a box shown while the edit is being committed would take
    // the focus from the editor and commit it a second time.
    const QPointer<QAbstractItemView> view = FView;
    QTimer::singleShot(0, FView, [view] {
        if (view)
            TMessageBox::Information(view, QStringLiteral("请正确选择!"));
    });
}

void TXingmingYinDelegate::DropDown(TXingmingYinEdit* editor, const QPersistentModelIndex& index)
{
    const QStringList candidates = index.data(TXMTableModel::CandidatesRole).toStringList();
    if (candidates.isEmpty())
        return;
    // The popup starts from the typed text if that is a candidate, otherwise from the reading
    // stored in the cell.
    QString current = editor->text();
    if (!candidates.contains(current))
        current = index.data(Qt::EditRole).toString();
    // The popup replaces the editor: a modal window would take its focus, which commits and
    // closes it halfway through the choice.
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    // Captures copies of the index and text, not the editor, which the view is closing. With this
    // as context, the call is dropped if the delegate is destroyed first.
    QTimer::singleShot(0, this, [this, index, current] { ChooseYin(index, current); });
}

void TXingmingYinDelegate::ChooseYin(const QPersistentModelIndex& index, const QString& current)
{
    if (!FView || !index.isValid())
        return;
    const QStringList candidates = index.data(TXMTableModel::CandidatesRole).toStringList();
    TCuFormXingmingYinSelect popup(FView, current, candidates, FView->viewport(), FView->visualRect(index));
    // exec runs its own event loop, during which the view can go, the row can be removed or the
    // view can get another model. The choice is written only if none of that happened.
    if (popup.exec() != QDialog::Accepted || !FView || !index.isValid() || index.model() != FView->model())
        return;
    FView->model()->setData(index, popup.GetSelectedYin(), Qt::EditRole);
}
