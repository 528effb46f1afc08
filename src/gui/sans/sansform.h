#pragma once

#include <QDialog>

#include <memory>

class TInstDocument;
class TSanInfo;
class TSansPlan;
class QTreeWidget;
class QTreeWidgetItem;

// "互斥分散组": the task's dispersion groups, one row per group with its members and where it came
// from ("来源"). Every edit changes the dialog's plan only; "应用" hands the plan to the task
// document and stays open, "确定" does the same and closes, "取消" and Escape close and drop what
// was not applied (what was applied stays).
class TFMSans : public QDialog
{
    Q_OBJECT

public:
    // doc must outlive the dialog.
    explicit TFMSans(TInstDocument& doc, QWidget* parent = nullptr);
    ~TFMSans() override;

    // Applies the plan; false (message shown, dialog stays open) when the task refused it.
    bool Apply();

    // "新建", "修改" (exactly one row selected), "删除" (the selected rows), "清空".
    void NewSan();
    void EditSan();
    void DeleteSans();
    void ClearSans();

public slots:
    void accept() override;

private:
    void AddRow(TSanInfo* info);
    void ShowRow(QTreeWidgetItem* row) const;
    void EditRow(QTreeWidgetItem* row);
    static TSanInfo* InfoOf(const QTreeWidgetItem* row);

    TInstDocument& FDoc;
    std::unique_ptr<TSansPlan> FPlan;
    QTreeWidget* FList;
};
