#pragma once

#include <QStringList>
#include <QTextStream>

// Runs one zeb command with the given arguments (without the program name) and streams;
// returns the exit status: 0 success, 2 bad input, 1 other failure.
// Passwords are read from `in` when given, else from the terminal or standard input.
int RunZeb(const QStringList& args, QTextStream& out, QTextStream& err, QTextStream* in = nullptr);

// main() of zeb.
int ZebMain(int argc, char** argv);
