/*
 * Collects student numbers in one edit line, which is the input accept() reads; the searchable
 * list only helps to fill it. Typing in the search box narrows the list through the filter, and
 * AddPicked writes the numbers of the picked rows into the edit. ParseNumbers turns the text into
 * task indices and error lines: accept() insists on a text without errors, while AddPicked uses it
 * just to learn which students are already written. FSelected is filled as the last step before
 * the dialog is accepted.
 */
#include "gui/sans/studentssector.h"

#include "gui/sans/studentpickmodel.h"
#include "gui/shell/dialogbuttons.h"
#include "gui/shell/messagebox.h"

#include "core/balancing/san.h"
#include "core/division/inst.h"
#include "core/division/student.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

TFMStudentsSector::TFMStudentsSector(const TInst& inst, const TSanInfo& excluded, QWidget* parent)
    : QDialog(parent), FInst(inst)
{
    setObjectName(QStringLiteral("studentsSectorDialog"));
    setWindowTitle(QStringLiteral("选择学生"));
    // Members are kept as task indices, the form in which ParseNumbers compares them.
    for (const TStudent* s : excluded)
        FExcluded.push_back(s->Index());

    auto* prompt = new QLabel(QStringLiteral("请输入学生序号(多个学生则以','隔开)"), this);
    prompt->setObjectName(QStringLiteral("promptLabel"));
    FNumbers = new QLineEdit(this);
    FNumbers->setObjectName(QStringLiteral("numbersLineEdit"));

    auto* searchLabel = new QLabel(QStringLiteral("查找学生(姓名、读音或序号):"), this);
    searchLabel->setObjectName(QStringLiteral("searchLabel"));
    FSearch = new QLineEdit(this);
    FSearch->setObjectName(QStringLiteral("searchLineEdit"));
    FSearch->setPlaceholderText(QStringLiteral("如 张、zhang、zs 或 12"));
    FSearch->setClearButtonEnabled(true);
    // The filter sees a key before the widget does, which keeps Enter from reaching the dialog's
    // default button.
    FSearch->installEventFilter(this);

    auto* model = new TStudentPickModel(inst, excluded, this);
    FFilter = new TStudentPickFilter(this);
    FFilter->setSourceModel(model);
    FList = new QListView(this);
    FList->setObjectName(QStringLiteral("studentListView"));
    FList->setModel(FFilter);
    FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FList->setUniformItemSizes(true); // thousands of rows: no measuring of each
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->installEventFilter(this);

    auto* addButton = new QPushButton(QStringLiteral("加入序号"), this);
    addButton->setObjectName(QStringLiteral("addButton"));
    addButton->setAutoDefault(false);

    QDialogButtonBox* buttons = OkCancelButtons(this);
    CancelButton(buttons)->setAutoDefault(false);

    auto* layout = new QGridLayout(this);
    layout->addWidget(prompt, 0, 0);
    layout->addWidget(FNumbers, 1, 0);
    layout->addWidget(searchLabel, 2, 0);
    layout->addWidget(FSearch, 3, 0);
    layout->addWidget(FList, 4, 0);
    layout->addWidget(addButton, 5, 0, Qt::AlignRight);
    layout->addWidget(buttons, 6, 0);
    resize(420, 460);

    connect(FSearch, &QLineEdit::textChanged, FFilter, &TStudentPickFilter::SetQuery);
    connect(FList, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        // The row of a current member is disabled, so a double click on it adds nothing.
        if (index.isValid() && (index.flags() & Qt::ItemIsEnabled)) {
            // AddPicked works from the selection and the current row, so the clicked row is made
            // current first.
            FList->setCurrentIndex(index);
            AddPicked();
        }
    });
    connect(addButton, &QPushButton::clicked, this, &TFMStudentsSector::AddPicked);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFMStudentsSector::accept);
    FNumbers->setFocus();
}

// Appends to chosen and errors without clearing them. Each entry passes the checks in turn, and
// the first one it fails gives its single error line. Without students, with studentCount 30 and
// index 4 excluded, "3,x,3,5" puts index 2 into chosen and reports x as unreadable, the second 3
// as repeated and 5 as already present.
void TFMStudentsSector::ParseNumbers(const QString& text, int studentCount,
                                     const std::vector<int>& excludedIndices, std::vector<int>& chosen,
                                     QStringList& errors, const TStudents* students)
{
    // A Chinese input method types the full-width comma; it separates entries as well.
    static const QRegularExpression separators(QStringLiteral("[,，\\s]+"));
    // A run of separators counts as one and empty parts are dropped, so "1, ,2" gives two entries.
    const QStringList entries = text.split(separators, Qt::SkipEmptyParts);
    std::vector<long long> seen;
    for (const QString& entry : entries) {
        bool ok = false;
        const long long sn1 = entry.toLongLong(&ok);
        const QString quoted = QLatin1Char('\'') + entry + QLatin1Char('\'');
        if (!ok) {
            errors.append(quoted + QStringLiteral(":无法转换成序号"));
            continue;
        }
        TStudent* found = nullptr;
        // The order of the tests matters: the int limit is checked before the cast, or 4294967297
        // could wrap round to 1 and find a student. A successful lookup also fills found.
        if (sn1 < 1 || (students ? sn1 > std::numeric_limits<int>::max() ||
                                       !students->FindBySN1(static_cast<int>(sn1), found)
                                 : sn1 > studentCount)) {
            errors.append(quoted + QStringLiteral(":序号范围错误"));
            continue;
        }
        if (std::find(seen.begin(), seen.end(), sn1) != seen.end()) {
            errors.append(quoted + QStringLiteral(":序号重复"));
            continue;
        }
        // Recorded before the exclusion test, so an excluded number typed twice is reported first
        // as already present and then as repeated.
        seen.push_back(sn1);
        // A student found tells its own index; without students the numbers are taken to run from
        // 1 without gaps, so number 1 is index 0.
        const int index = found ? found->Index() : static_cast<int>(sn1 - 1);
        if (std::find(excludedIndices.begin(), excludedIndices.end(), index) != excludedIndices.end()) {
            errors.append(quoted + QStringLiteral(":学生已存在"));
            continue;
        }
        chosen.push_back(index);
    }
}

void TFMStudentsSector::accept()
{
    const QString text = FNumbers->text().trimmed();
    if (text.isEmpty()) {
        TMessageBox::Information(this, QStringLiteral("不得为空"));
        FNumbers->setFocus();
        return;
    }
    std::vector<int> chosen;
    QStringList errors;
    ParseNumbers(text, static_cast<int>(FInst.Students().size()), FExcluded, chosen, errors,
                 &FInst.Students());
    if (chosen.empty() && errors.isEmpty()) {
        // Nothing but separators.
        TMessageBox::Information(this, QStringLiteral("不得为空"));
        FNumbers->setFocus();
        return;
    }
    // All or nothing: good entries beside a bad one are not taken, and the text stays in the edit
    // for correction.
    if (!errors.isEmpty()) {
        TMessageBox::Error(this, QStringLiteral("请检查输入是否有误:\n") + errors.join(QLatin1Char('\n')),
                           TMessageBox::ErrorTitle());
        FNumbers->setFocus();
        return;
    }
    FSelected.clear();
    // The indices are positions in Students(), so each one leads back to its student, in the order
    // typed.
    for (int index : chosen)
        FSelected.push_back(FInst.Students()[static_cast<std::size_t>(index)]);
    QDialog::accept();
}

void TFMStudentsSector::AddPicked()
{
    // The selection counts first, then the current row. The first match is the last resort and
    // needs a search text, so that Enter in an empty search box does not add whoever heads the
    // list.
    QModelIndexList picked = FList->selectionModel()->selectedIndexes();
    if (picked.isEmpty() && FList->currentIndex().isValid())
        picked.append(FList->currentIndex());
    if (picked.isEmpty() && FFilter->rowCount() > 0 && !FSearch->text().trimmed().isEmpty())
        picked.append(FFilter->index(0, 0)); // Enter in the search box takes the first match
    // selectedIndexes promises no order; sorting by row adds the numbers in the order the list
    // shows.
    std::sort(picked.begin(), picked.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<int> present;
    QStringList dummy;
    // Parsed without exclusions and with the errors ignored, as only the students already named
    // matter here; bad entries remain in the text for accept() to report.
    TFMStudentsSector::ParseNumbers(FNumbers->text(), static_cast<int>(FInst.Students().size()), {}, present,
                                    dummy, &FInst.Students());
    QString text = FNumbers->text().trimmed();
    for (const QModelIndex& index : picked) {
        // The current row or the first match can be a disabled member, since neither has to come
        // from the selection.
        if (!(index.flags() & Qt::ItemIsEnabled))
            continue;
        const int sn1 = index.data(TStudentPickModel::SN1Role).toInt();
        TStudent* s = nullptr;
        if (!FInst.Students().FindBySN1(sn1, s) ||
            std::find(present.begin(), present.end(), s->Index()) != present.end())
            continue;
        present.push_back(s->Index());
        // The comma goes in only where one is missing: adding 7 to "3" or to "3," gives "3,7" both
        // times.
        if (!text.isEmpty() && !text.endsWith(QLatin1Char(',')))
            text += QLatin1Char(',');
        text += QString::number(sn1);
    }
    FNumbers->setText(text);
}

bool TFMStudentsSector::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the search box or the list adds the found student instead of confirming the dialog.
    if ((watched == FSearch || watched == FList) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Key_Enter is the one on the keypad, so both codes are needed.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            AddPicked();
            // Returning true ends the event here; other keys go on to their widget.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
