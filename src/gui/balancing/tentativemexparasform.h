#pragma once

#include "core/division/enums.h"

#include <QDialog>

#include <memory>

class QPushButton;
class TInstDocument;
class TMSubject;
class TMexparasPlan;

// "TFM拟值Mexparas": switches point-by-point balancing ("超强逐点均衡") of one side of the total
// subject on or off. Each switch is applied through the task document at once; closing the dialog
// changes nothing more.
class TFMTentativeMexparas : public QDialog
{
    Q_OBJECT

public:
    TFMTentativeMexparas(TInstDocument& doc, TMSubject& subject, TMextremeKind side,
                         QWidget* parent = nullptr);
    ~TFMTentativeMexparas() override;

    static QString NotSuitableText(TMextremeKind side);

private:
    void Enable();
    void Disable();
    void ShowState();
    // Hands the plan to the document; says doneText on success, the reason otherwise.
    void ApplyPlan(const QString& doneText);

    TInstDocument& FDoc;
    TMSubject& FSubject;
    TMextremeKind FSide;
    std::unique_ptr<TMexparasPlan> FPlan;
    QPushButton* FEnableButton;
    QPushButton* FDisableButton;
};

void RunTentativeMexparasDialog(QWidget* parent, TInstDocument& doc, TMSubject& subject, TMextremeKind side);
