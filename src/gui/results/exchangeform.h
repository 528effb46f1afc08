#pragma once

#include "core/results/handadjustpreview.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class TBan;
class TExchangeChangesView;
class TInstDocument;
class TStudent;

// "调班": moves a settled student into another class by exchanging him with a student of that class
// whom the user picks among the proposed partners (best first). initialBan may be null (the user
// chooses the class in the dialog). True when an exchange was made; it went through the document
// (undoable), whose Exchanged signal has told the views.
bool RunExchangeDialog(QWidget* parent, TInstDocument& doc, TStudent* student, TBan* initialBan);

// The dialog "调班". The partners are tried through the document (TryExchanges), which tells the class
// views that the trials reordered their lists; beside the list stands what the selected partner's
// exchange would change. "执行" and a double click on a partner exchange through the document and close
// with Accepted; "取消" closes with Rejected and nothing changed beyond the trials' reordering.
class TfmSettledExchange : public QDialog
{
    Q_OBJECT

public:
    // student and initialBan may be null; neither is owned, nor is the document.
    TfmSettledExchange(TInstDocument& doc, TStudent* student, TBan* initialBan, QWidget* parent = nullptr);

    TBan* Ban2() const { return FBan2; }
    // The partner selected in the list; null when none is.
    TStudent* Student2() const;
    // The trials behind the list, in its order.
    const std::vector<T调班试算>& Trials() const { return FTrials; }

    // Empties the list and, when a student and another class than his are chosen, fills it anew.
    void RefreshSuggestions();
    // "执行": the four checks in order (a message and nothing else at the first that fails), then the
    // exchange with the selected partner.
    void Execute();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ChooseBan(int index);
    void ShowSelected();
    void ExchangeWith(TStudent* partner);

    TInstDocument& FDoc;
    TStudent* FStudent1;
    TBan* FBan2 = nullptr;
    std::vector<T调班试算> FTrials;

    QLineEdit* FStudentEdit;
    QLineEdit* FBanEdit;
    QComboBox* FBanCombo;
    QListWidget* FPartnerList;
    TExchangeChangesView* FChanges;
    QPushButton* FExecuteButton;
    QPushButton* FCancelButton;
};
