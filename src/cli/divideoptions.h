#pragma once

#include "core/division/enums.h"
#include "core/storage/dbsettings.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The command line of `zeb divide`, read and checked before anything is read or divided.
struct TDivideOptions
{
    QString Workbook;
    QStringList ClassNames;
    QString ReportPath;    // empty: no report
    QString OutputPath;    // empty: no result workbook; else as given (see ExportFileName)
    QString SavePath;      // empty: the task is not kept; else the task file written after the run
    QString PdfPath;       // empty: no fairness report; else the PDF written after the workbook
    bool PdfMarks = false; // the report's class lists show the marks too
    std::optional<std::uint64_t> Seed;
    // --polish: the budget of the polishing phase in tried exchanges, 0 for "off"; unset: the
    // user's preference (on without --user) with the default budget.
    std::optional<long long> PolishBudget;
    QString Sheet; // empty: the first sheet
    QMap<QString, TStudentFieldKind> KindOverrides;
    QString GroupsPath;
    std::optional<TPVStyle> PVStyleZK;
    std::optional<TPBStyle> PBStyle;
    QString Brief;
    bool NoHomonyms = false;
    bool Strict = false;
    QString User; // empty: no sign-in, the built-in defaults
    TDBSettings DBSettings;
};

enum class TParseOutcome { Run, Help, Refused };

// Reads the arguments after "divide". Refused: *error names the option at fault in Chinese.
TParseOutcome ParseDivideOptions(const QStringList& args, TDivideOptions& options, QString* error);

// Why a class name cannot be used, or empty when it can: the class-name rule (only digits,
// ASCII letters and ideographs; no two equal but for letter case; at least two classes),
// naming the class and the character at fault.
QString ClassNamesProblem(const QStringList& names);

// The help of `zeb divide --help`: every option with its meaning.
QString DivideHelp();
