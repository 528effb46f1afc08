/*
 * Builds one modal list dialog in two shapes: one that hands back a choice and one that only shows
 * the entries. The static Select and Browse create the form on the stack and run exec(); Select
 * then reads the result while the form still lives. The OK button and a double click both end in
 * the overridden accept(), which refuses to close while no row is selected. The list widget's
 * selection is the only record of the choice, so SelectedIndex and SelectedText read it afresh.
 */
#include "gui/shell/stringsform.h"

#include "gui/shell/dialogbuttons.h"
#include "gui/shell/windowtitle.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

TStringsForm::TStringsForm(const QString& caption, const QStringList& items, TMode mode, QWidget* parent)
    : QDialog(parent), FGroup(new QGroupBox(caption, this)), FList(new QListWidget(FGroup))
{
    setObjectName(QStringLiteral("stringsDialog"));
    setWindowTitle(WindowTitleFromCaption(caption, QStringLiteral("列表")));

    FGroup->setObjectName(QStringLiteral("itemsGroupBox"));
    FList->setObjectName(QStringLiteral("itemsListWidget"));
    FList->addItems(items);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setUniformItemSizes(true);
    // Select mode starts on the first row, so OK works at once; Browse starts with nothing
    // selected.
    if (!items.isEmpty() && mode == TMode::Select)
        FList->setCurrentRow(0);

    auto* groupLayout = new QVBoxLayout(FGroup);
    groupLayout->addWidget(FList);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FGroup);

    if (mode == TMode::Select) {
        // Esc still cancels without the close box, because QDialog handles that key itself.
        setWindowFlag(Qt::WindowCloseButtonHint, false);
        QDialogButtonBox* buttons = OkCancelButtons(this);
        buttons->setObjectName(QStringLiteral("buttonBox"));
        FOkButton = OkButton(buttons);
        FOkButton->setEnabled(!items.isEmpty());
        connect(buttons, &QDialogButtonBox::accepted, this, &TStringsForm::accept);
        // Only an item under the cursor is chosen by a double click.
        connect(FList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
            if (item) {
                // Made current first, because accept() looks at the selection and not at the
                // clicked item.
                FList->setCurrentItem(item);
                accept();
            }
        });
        layout->addWidget(buttons);
    }

    // Wide enough for the longest entry and the title, never narrower than a readable list.
    const QFontMetrics metrics = fontMetrics();
    int width = metrics.horizontalAdvance(caption) + 48;
    for (const QString& item : items)
        width = std::max(width, metrics.horizontalAdvance(item) + 64);
    width = std::clamp(width, metrics.horizontalAdvance(QLatin1Char('M')) * 26, 640);
    // With a font height of 16 each row counts 22: 3 entries give 206, raised to 240; 10 give 360;
    // 20 give 580, cut to 480, and the list scrolls.
    resize(width, std::clamp(static_cast<int>(items.size()) * (metrics.height() + 6) + 140, 240, 480));
}

// Reads the selection, not the current row, since a row can be current without being selected.
int TStringsForm::SelectedIndex() const
{
    const QList<QListWidgetItem*> selected = FList->selectedItems();
    return selected.isEmpty() ? -1 : FList->row(selected.first());
}

QString TStringsForm::SelectedText() const
{
    const int index = SelectedIndex();
    return index < 0 ? QString() : FList->item(index)->text();
}

void TStringsForm::SetSelectedIndex(int index)
{
    // In single selection mode making a row current also selects it, which is what SelectedIndex()
    // reads.
    FList->setCurrentRow(index);
}

void TStringsForm::accept()
{
    // Returning without the base call leaves the dialog open, so an accepted form has a selected
    // row.
    if (FList->count() == 0 || SelectedIndex() < 0)
        return;
    QDialog::accept();
}

bool TStringsForm::Select(QWidget* parent, const QString& caption, const QStringList& items, QString* chosen,
                          int* index)
{
    TStringsForm form(caption, items, TMode::Select, parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    // Both outputs are optional and are written only after OK; on cancel the caller's values stay
    // as they were.
    if (chosen)
        *chosen = form.SelectedText();
    if (index)
        *index = form.SelectedIndex();
    return true;
}

void TStringsForm::Browse(QWidget* parent, const QString& caption, const QStringList& items)
{
    TStringsForm form(caption, items, TMode::Browse, parent);
    form.exec();
}
