#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;
class QSpinBox;

// Lets the user define the target classes' names, modally, starting from names. On "确定" the
// names passed the class-name checks and replace names; on "取消" names stay as they were.
bool RunBanNamesDialog(QWidget* parent, QStringList& names);

// "目标班级定义": an editable list of class names. "确定" is disabled while an entry is being
// edited, so an unfinished edit is never checked or taken. Below the list, "生成1至N班" replaces
// the names by 1 … N at once.
class TfmBanNamesSetting : public QDialog
{
    Q_OBJECT

public:
    explicit TfmBanNamesSetting(const QStringList& names, QWidget* parent = nullptr);
    ~TfmBanNamesSetting() override;

    QStringList Names() const;
    QListWidget* List() const { return FList; }
    QPushButton* OkButton() const { return FOkButton; }
    bool Editing() const { return FOpenEditors > 0; }

    QSpinBox* CountSpinBox() const { return FCountSpin; }

    void Add();            // "添加": appends "新的班级" and opens its editor, so typing names it
    void Generate(int n);  // "生成": the names 1 … n
    void Modify();         // "修改"
    void DeleteSelected(); // "删除"
    void Clear();          // "清空"
    void MoveUp();         // "↑"
    void MoveDown();       // "↓"
    // "确定": runs the class-name checks in order; the first failure is shown and keeps the
    // dialog open, else the dialog closes with OK.
    bool Confirm();

private:
    void MoveCurrent(int step);
    void SetEditing(bool started);

    QListWidget* FList;
    QPushButton* FOkButton;
    QSpinBox* FCountSpin;
    int FOpenEditors = 0;
};
