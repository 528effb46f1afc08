#pragma once

#include "core/division/ckbook.h"
#include "core/division/enums.h"
#include "core/division/userprefs.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <array>
#include <optional>

class TInst;

// What decides a division beside the roster and the seed, as the result records it so that
// anyone can divide the roster again and compare: the total's balancing style, the segments'
// basis, the same-sound groups, the check values, the priority coefficients, the run's limits,
// polishing and its budget, the kinds of the columns that are not found by their titles alone,
// and the dispersion groups given by hand. The evaluation sheet holds it as one line
// (ToLine, "分班设置：key=value；…", without blanks, which workbook readers may drop), the report
// as an object (ToJson); both read back exactly (numbers in their shortest exact text).
struct TDivisionSettings
{
    TPVStyle PVStyleZK = pvs计数;
    TPBStyle PBStyle = pbs分值;
    bool XingmingYin = true;
    // 失望率, 班均SD, the high and low segments' 班积SD增一基数, the division items', the groups';
    // a new task's (a result that records no settings was made with them).
    std::array<double, 6> CheckValues = DefaultCheckValues();
    // Wish, means, high, low, division items, groups.
    std::array<double, 6> Coefficients{1, 1, 1, 1, 1, 1};
    int OTCK = 1000000;
    int TripLimit = 10; // <= 0: none
    double DivisionThreshold = 0.5;
    bool ZeroNeglect = false;
    bool AutoZK = true;
    bool AutoGenHMexparas = true;
    bool AutoGenLMexparas = true;
    long long PolishBudget = 0; // 0: off
    // Mark, category and note columns by name and kind text ("分值", "分类", "备注").
    QList<QPair<QString, QString>> Fields;
    // Dispersion groups made by hand, as lists of 序号.
    QList<QList<int>> HandGroups;

    static TDivisionSettings FromInst(const TInst& inst);
    static std::array<double, 6> DefaultCheckValues();

    // The check book and preferences that give a new task these settings (the rest of the
    // preferences as defaults), and the column kinds as overrides.
    TCKBook CKBook() const;
    TUserPrefs Prefs() const;

    QString ToLine() const;
    // Reads a line written by ToLine; nullopt with *error (Chinese) naming what is wrong.
    static std::optional<TDivisionSettings> FromLine(const QString& line, QString* error);
    QJsonObject ToJson() const;
    static std::optional<TDivisionSettings> FromJson(const QJsonObject& object, QString* error);

    bool operator==(const TDivisionSettings&) const = default;
};

// The label that begins the settings line of the evaluation sheet.
QString DivisionSettingsLabel();
