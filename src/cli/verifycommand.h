#pragma once

#include <QStringList>
#include <QTextStream>

// `zeb verify 名单 结果.xls|结果.xlsx|报告.json [--seed S] [--sheet 名称|序号]`: divides the
// roster again with the seed and the settings the published result records and compares every
// student's class with the published one. Prints one sentence; returns 0 when they agree, 1
// when they do not (or the roster is not the one the result was made from), 2 on bad input
// (unreadable files, a result that records no seed or digest, bad options).
int VerifyCommand(const QStringList& args, QTextStream& out, QTextStream& err);
