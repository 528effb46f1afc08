#pragma once

#include <QDialog>
#include <QStringList>

#include <vector>

class TInst;
class TSanInfo;
class TStudent;
class TStudents;
class TStudentPickFilter;
class QLineEdit;
class QListView;
class QPushButton;

// "选择学生": the user types student numbers ("序号") separated by "," or blanks, or finds students in
// the list beside by name, reading or number and adds them to the numbers. "确定" reads the numbers;
// any unreadable, out-of-range, repeated or excluded entry keeps the dialog open with one line per
// entry, and nothing is chosen. Selected() holds the chosen students in input order once the dialog
// has been accepted.
class TFMStudentsSector : public QDialog
{
    Q_OBJECT

public:
    // inst gives the students and must outlive the dialog; excluded (the group's current members)
    // is read at construction.
    TFMStudentsSector(const TInst& inst, const TSanInfo& excluded, QWidget* parent = nullptr);

    const std::vector<TStudent*>& Selected() const { return FSelected; }

    // The check of "确定" over text: the chosen students' task indices (SN1 - 1) in input order, or
    // the error lines ("'entry':reason") in input order. studentCount is the task's student count.
    // With students given, a number is looked up among them (numbers skip after students left)
    // and studentCount is not used.
    static void ParseNumbers(const QString& text, int studentCount, const std::vector<int>& excludedIndices,
                             std::vector<int>& chosen, QStringList& errors,
                             const TStudents* students = nullptr);

public slots:
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Appends the numbers of the list's selected students (or of its current one) to the edit.
    void AddPicked();

    const TInst& FInst;
    std::vector<int> FExcluded;
    std::vector<TStudent*> FSelected;
    QLineEdit* FNumbers;
    QLineEdit* FSearch;
    QListView* FList;
    TStudentPickFilter* FFilter;
};
