#pragma once

#include <QObject>

class QLineEdit;
class QPushButton;

// One row of the refine dialog: a coefficient with its edit and its lower, raise and reset buttons.
// The edit shows "标准强度×x" and, while it has the focus, the bare value for typing; the typed text
// is read when the edit is left, or when the dialog commits it (Commit) before applying. The row
// does not own its controls (the dialog's widgets, parented to it) and must not outlive them.
class TSettingItem : public QObject
{
    Q_OBJECT

public:
    TSettingItem(double ehance, QLineEdit* edit, QPushButton* 降低按钮, QPushButton* 提升按钮,
                 QPushButton* 重置按钮, QObject* parent = nullptr);

    double Ehance() const { return FEhance; }

    // Reads the edit when the user has been typing in it. An unreadable or out-of-range text is
    // reported in a message box ("提示") and replaced by the row's previous value; false then.
    // True when the text was read or nothing was being typed.
    bool Commit();
    // Forgets what is being typed without reading it (the dialog is closing without applying).
    void DiscardEditing();
    bool Editing() const { return FEditing; }

    void RefreshEditText非编辑态();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DoOnEditEnter();
    void DoOnEditExit();
    void DoOn提升按钮Click();
    void DoOn降低按钮Click();
    void DoOn重置按钮Click();
    void SetEhance(double value);
    // The display form, or the bare value while the edit has the focus.
    void ShowValue();

    QLineEdit* FEdit;
    QPushButton* F降低按钮;
    QPushButton* F提升按钮;
    QPushButton* F重置按钮;
    double FEhance;
    bool FEditing = false;
    bool FCommitting = false;
};
