#pragma once

#include <QStringList>
#include <QTextStream>

// Runs one zeb command with the given arguments (without the program name) and streams;
// returns the exit status: 0 success, 2 bad input, 1 other failure.
int RunZeb(const QStringList& args, QTextStream& out, QTextStream& err);

// main() of zeb.
int ZebMain(int argc, char** argv);
