#pragma once

#include "core/results/exportoptions.h"
#include "sheetio/bookdoc.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TInst;
class TEXP全体名单;
class TEXP按班名单;
class TEXP分班结果评估;

// Builds the result workbook of a divided task in memory: "全体名单", one sheet per class in
// class order named after the class, and "分班结果评估". Nothing touches the file system
// before SaveToFile.
class TExporter
{
public:
    TExporter(const TInst& inst, const TExportOptions& options = TExportOptions());
    ~TExporter();
    TExporter(const TExporter&) = delete;
    TExporter& operator=(const TExporter&) = delete;

    // Fills every sheet: the whole list, the class lists in class order, the evaluation sheet.
    void BuildSheets();
    const sheetio::BookDoc& Book() const { return FBook; }
    TEXP分班结果评估& EXP分班结果评估() { return *FEXP分班结果评估; }

    // Writes the built workbook: .xlsx when the path ends in ".xlsx" (any letter case), else
    // Excel 97-2003 (.xls). The file appears only when complete; on failure nothing is left
    // behind, false is returned and *error holds a Chinese message naming the file.
    bool SaveToFile(const QString& path, QString* error) const;

private:
    const TInst& FInst;
    TExportOptions FOptions;
    sheetio::BookDoc FBook; // its sheets are created once, so the writers' pointers stay valid
    std::unique_ptr<TEXP全体名单> FEXP全体名单;
    std::vector<std::unique_ptr<TEXP按班名单>> FEXP按班名单s;
    std::unique_ptr<TEXP分班结果评估> FEXP分班结果评估;
};

// The names of the class sheets, in class order: each class's name where it can name a sheet,
// else a safe form of it. Excel refuses names longer than 31 characters, names with any of
// : \ / ? * [ ] or a control character, names that begin or end with an apostrophe, and two
// names equal but for letter case; the whole list and the evaluation sheet hold their names
// first. A refused character becomes "_", a long name is cut to 31 characters, and a name
// taken already gets "(2)", "(3)", … (cut so that it still fits).
QStringList ClassSheetNames(const QStringList& classNames);

// The name the result is written to: the chosen name when it ends in ".xls" or ".xlsx" (any
// letter case) or names something that is not a regular file (a device, a folder), else the
// chosen name + ".xls". Applying it twice changes nothing.
QString ExportFileName(const QString& chosen);
// Whether ExportFileName(name) is written as .xlsx.
bool IsXlsxFileName(const QString& name);

// Exports the division result of a divided task to ExportFileName(fileName). Builds the whole
// workbook first and writes the file only at the end, replacing an existing file only once
// the new one is complete. Returns false with *error (Chinese) when the task is not divided
// or building or writing fails; then no file has been written or changed. With
// dialogIfNotOk the error is also shown as a warning through the message sink.
// *writtenPath, when given, receives the path written (also on failure: the path tried).
bool TryExportInstResult(const TInst& inst, const QString& fileName, const TExportOptions& options,
                         bool dialogIfNotOk, QString* error, QString* writtenPath = nullptr);
