#pragma once

#include <QStringList>
#include <QTextStream>

// `zeb add 任务.zebtask 新生.xlsx [--save 另存.zebtask] [--max-moves K] [--sheet 工作表]`: adds the
// students of the workbook (the task's own columns) to the divided task, each to the best class
// that keeps the sizes within one; with K, up to K exchanges to repair the balance.
int AddCommand(const QStringList& args, QTextStream& out, QTextStream& err);
// `zeb remove 任务.zebtask 序号… [--rebalance] [--save 另存.zebtask]`: the students leave; with
// --rebalance the moves that restore the sizes are made, without it they are only shown.
int RemoveCommand(const QStringList& args, QTextStream& out, QTextStream& err);
// `zeb edit 任务.zebtask 序号 列名=值… [--best-exchange] [--save 另存.zebtask]`: corrects a student's
// record; nobody moves, unless --best-exchange asks for his best exchange (as 调班 ranks partners).
int EditCommand(const QStringList& args, QTextStream& out, QTextStream& err);
// Each prints what it did and writes the task back (or to --save), the changes in its history;
// 0 on success, 2 for refused input (the task file unchanged), 1 when writing failed.
