#pragma once

#include "core/storage/userinfo.h"

#include <QDialog>
#include <QLineEdit>

#include <functional>
#include <optional>

class QCheckBox;

// A ratio box: shows its value in the given display format ("#.#" or "0.#", one decimal at most)
// but keeps the exact value it was given until the user types over it, so that opening and
// closing the dialog never rounds a stored ratio.
class TRatioEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TRatioEdit(bool leadingZero, QWidget* parent = nullptr);

    void SetValue(double value);
    // The value given, or the typed one once the user has edited the text; nullopt when the
    // typed text is no number.
    std::optional<double> Value() const;

    // The display format: one decimal at most, no trailing zero; without leadingZero a value
    // below 1 shows no 0 before the point (".5").
    static QString Format(double value, bool leadingZero);

private:
    bool FLeadingZero;
    double FValue = 0;
    bool FTyped = false;
};

// "异常姓名分值警示": the signed-in user's name and mark warnings. The dialog edits the user's
// record in place (the live setting the student tables are coloured by) and stores it when it
// closes. Closing validates both ratios whatever the check boxes say, takes the values into the
// record and stores them when they differ from the last stored ones; a failed store keeps the
// dialog open (closing again retries) unless the user chooses to leave with values that last
// only until the program ends.
class TfmXingmingMarkWarningSetting : public QDialog
{
    Q_OBJECT

public:
    explicit TfmXingmingMarkWarningSetting(TUserInfo& user, QWidget* parent = nullptr);

    // The values the controls hold now; nullopt for a ratio that is no number.
    TWarningColumns ControlValues(bool* readable = nullptr) const;

public slots:
    // The close button, Escape and the window's close box all come here.
    void reject() override;

signals:
    // The record took new values (stored or not): open tables should repaint their warnings.
    void applied();
    // The new values are stored in the database.
    void saved();

private:
    // The close request: true when the dialog may close.
    bool TryClose();

    TUserInfo& FUser;
    // What the database holds as far as this dialog knows.
    TWarningColumns FLastSaved;
    QCheckBox* FXingmingWarning = nullptr;
    QCheckBox* FHighMarkWarning = nullptr;
    TRatioEdit* FHighMarkCordon = nullptr;
    QCheckBox* FLowMarkWarning = nullptr;
    TRatioEdit* FLowMarkCordon = nullptr;
};

// Shows the warning dialog modally over parent for the signed-in user's record; onApplied (when
// given) runs each time the record takes new values, for open tables to repaint their warnings.
void RunXingmingMarkWarningSettingDialog(QWidget* parent, TUserInfo& user,
                                         const std::function<void()>& onApplied = {});
