#pragma once

#include <QString>

class T字音Manager;

// The signed-in user's choice of which names and marks of an imported student table are flagged.
// Kept in the user's row of Users; before loading all flags are off and both ratios 0.
class TXingmingMarkWarningSetting
{
public:
    bool XingmingWarning() const { return FXingmingWarning; }
    bool LowMarkWarning() const { return FLowMarkWarning; }
    double LowMarkCordon() const { return FLowMarkCordon; }
    bool HighMarkWarning() const { return FHighMarkWarning; }
    double HighMarkCordon() const { return FHighMarkCordon; }

    void SetXingmingWarning(bool value) { FXingmingWarning = value; }
    void SetLowMarkWarning(bool value) { FLowMarkWarning = value; }
    void SetLowMarkCordon(double value) { FLowMarkCordon = value; }
    void SetHighMarkWarning(bool value) { FHighMarkWarning = value; }
    void SetHighMarkCordon(double value) { FHighMarkCordon = value; }

    // Reads the five columns of the signed-in user's row of Users (process-wide database
    // settings and user). Unless exactly one row comes back the current values are kept. False
    // only when the database could not be read (a connection failure is shown); error (when
    // given) then holds the reason.
    bool LoadFromDB(QString* error = nullptr);
    // Writes the five columns to the signed-in user's row in one transaction; the user's record
    // takes them too. Fails when nobody is signed in. On failure shows "提交失败！" (and the
    // connection failure, if that was the cause) when asked, and returns false.
    bool UpdateToDB(bool DialogIfNotOk, QString* error = nullptr);

    // A subject's lines from its average mark.
    double LowLine(double Average) const { return FLowMarkCordon * Average; }
    double HighLine(double Average) const { return FHighMarkCordon * Average; }
    // Whether a mark is left unflagged; a mark equal to a line is out of range.
    bool IsMarkInRange(double Mark, double LowLine, double HighLine) const;
    // Whether a name is flagged: with XingmingWarning on, one of its characters has no reading
    // in the dictionary. An empty name is never flagged.
    bool IsXingmingFlagged(QStringView Xingming, const T字音Manager& Manager) const;

private:
    bool FXingmingWarning = false;
    bool FLowMarkWarning = false;
    double FLowMarkCordon = 0;
    bool FHighMarkWarning = false;
    double FHighMarkCordon = 0;
};

// The process-wide setting, created and loaded on first use. When loading fails the half-made
// setting is discarded and EZebError "Error:TheXingmingMarkWarningSetting" is raised; the next
// call tries again.
TXingmingMarkWarningSetting& TheXingmingMarkWarningSetting();
// Discards the process-wide setting so that the next call loads it again (after another user
// signs in; tests).
void ResetTheXingmingMarkWarningSetting();
