#pragma once

// What zeb needs of the console that differs between systems. This file and console.cpp are the
// only ones of the program that include a system's own headers (POSIX or Windows); everything
// else goes through Qt and the standard library.

enum class TStdStream { In, Out, Err };

// Whether the stream is a terminal (a console window on Windows), not a file or a pipe.
bool IsTerminal(TStdStream stream);

// Makes the console show zeb's UTF-8 output as such (Windows: the console's code pages become
// UTF-8 for as long as zeb runs); nothing elsewhere, where terminals take UTF-8 already.
void UseUtf8Console();

// While it lives, characters typed on standard input are not shown (a password); the echo is
// restored when it ends. Does nothing when standard input is not a terminal.
class TNoEcho
{
public:
    TNoEcho();
    ~TNoEcho();
    TNoEcho(const TNoEcho&) = delete;
    TNoEcho& operator=(const TNoEcho&) = delete;

private:
    bool FActive = false;
    unsigned long FOldMode = 0;  // Windows: the console mode to restore
    unsigned char FOld[64] = {}; // POSIX: the saved terminal attributes (a termios)
};
