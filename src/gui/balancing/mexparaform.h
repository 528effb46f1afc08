#pragma once

#include "core/division/enums.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class TInst;
class TMexparaInfo;
class TMexparasPlan;

// "段落定义" (TFMMexpara): one segment's bounds and name. The dialog edits the info it is given in
// place (the caller passes a copy); back is the plan's info the copy came from, nullptr for a new
// segment, and is only read for the check that no other segment of the plan bears the same title.
// "确定" (also Enter in any edit) first reads the bound and title edits as leaving them would, then
// runs the three checks in order; a refused input stays as typed (an unreadable bound is cleared).
class TFMMexpara : public QDialog
{
    Q_OBJECT

public:
    TFMMexpara(const TInst& inst, TMextremeKind side, const TMexparasPlan& plan, TMexparaInfo& info,
               const TMexparaInfo* back, QWidget* parent = nullptr);
    ~TFMMexpara() override;

    // The texts of the three checks, for callers and tests.
    static QString MissingBoundsText(bool left, bool right);
    static QString OrderText(TMextremeKind side);
    static QString TitleText() { return QStringLiteral("请正确填写段落命名!"); }
    // Whether a title holds only the characters a segment name may hold.
    static bool TitleCharsOk(const QString& title);

public slots:
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowBound(bool left);
    void CommitBound(bool left);
    void CommitTitle();
    void RefreshNativeTitle();
    bool Check();

    const TInst& FInst;
    TMextremeKind FSide;
    TPBStyle FPBStyle;
    const TMexparasPlan& FPlan;
    TMexparaInfo& FInfo;
    const TMexparaInfo* FBack;
    QLineEdit* FLeftEdit;
    QLineEdit* FRightEdit;
    QCheckBox* FLeftIncluded;
    QCheckBox* FRightIncluded;
    QCheckBox* FTitleIsNative;
    QLineEdit* FTitleEdit;
};
