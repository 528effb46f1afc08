#pragma once

#include <QStringList>
#include <QTextStream>

// `zeb open 任务.zebtask [--report R.json] [--output X.xls|.xlsx]`: reads a saved task and writes
// its report and result workbook as `zeb divide` wrote them for the same task (the seed and the
// input's warnings come from the file). Without either option it prints the summary only.
// Returns 0, 2 (bad arguments or file: nothing written) or 1 (a write failed).
int OpenCommand(const QStringList& args, QTextStream& out, QTextStream& err);

// `zeb swap 任务.zebtask 序号1 序号2 [--save 另存.zebtask]`: exchanges two placed students by hand as
// the desktop program's "调班" does (the partner, 序号2, must be a student of another class without
// a preset class, as the dialog proposes), prints what the exchange changes, item by item, appends
// it to the file's hand exchanges and writes the task back (to the other file when given), through
// a temporary file so that the old file stays whole on failure. Returns 0, 2 (refused: nothing
// written) or 1 (the write failed).
int SwapCommand(const QStringList& args, QTextStream& out, QTextStream& err);
