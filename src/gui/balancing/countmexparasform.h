#pragma once

#include "core/division/enums.h"

#include <QDialog>

#include <memory>

class QTreeWidget;
class QTreeWidgetItem;
class QPushButton;
class TInstDocument;
class TMSubject;
class TMexparaInfo;
class TMexparasPlan;

// "TFM计数Mexparas": the segment list of one side of a mark subject under classic segment balancing.
// Every edit changes the dialog's plan only; "应用" hands the plan to the task document (which
// announces the change to the views) and keeps the dialog open, "确定" does the same and closes,
// "取消" and Escape close and drop what was not applied. A failed apply keeps the dialog open with
// its list, so that nothing is lost.
class TFMCountMexparas : public QDialog
{
    Q_OBJECT

public:
    TFMCountMexparas(TInstDocument& doc, TMSubject& subject, TMextremeKind side, QWidget* parent = nullptr);
    ~TFMCountMexparas() override;

    static QString HeadingText(const TMSubject& subject, bool isTotal, TMextremeKind side);
    static QString NotEmptyText() { return QStringLiteral("自动划段前请先清空所有段落!"); }

    const TMexparasPlan& Plan() const { return *FPlan; }
    // "应用": hands the plan to the document when it holds a change; false (the core's reason shown)
    // when the document could not apply it.
    bool Apply();

public slots:
    void accept() override;

private:
    void AutoSegments();
    void AddSegment();
    void EditSegment(QTreeWidgetItem* row);
    void DeleteSelected();
    void DeleteAll();
    void AddRow(TMexparaInfo* info);
    void RefreshRow(QTreeWidgetItem* row);
    void DeleteRows(const QList<QTreeWidgetItem*>& rows);

    TInstDocument& FDoc;
    TMSubject& FSubject;
    TMextremeKind FSide;
    std::unique_ptr<TMexparasPlan> FPlan;
    QTreeWidget* FList;
};

// Shows the dialog modally over parent and frees it.
void RunCountMexparasDialog(QWidget* parent, TInstDocument& doc, TMSubject& subject, TMextremeKind side);
