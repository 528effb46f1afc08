#include "cli/console.h"

#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
int Descriptor(TStdStream stream)
{
    switch (stream) {
    case TStdStream::In:
        return _fileno(stdin);
    case TStdStream::Out:
        return _fileno(stdout);
    case TStdStream::Err:
        break;
    }
    return _fileno(stderr);
}

// The code pages the console had before zeb changed them, restored at the end of the program.
UINT gOldOutputCP = 0;
UINT gOldInputCP = 0;

void RestoreCodePages()
{
    if (gOldOutputCP)
        SetConsoleOutputCP(gOldOutputCP);
    if (gOldInputCP)
        SetConsoleCP(gOldInputCP);
}
#else
int Descriptor(TStdStream stream)
{
    switch (stream) {
    case TStdStream::In:
        return STDIN_FILENO;
    case TStdStream::Out:
        return STDOUT_FILENO;
    case TStdStream::Err:
        break;
    }
    return STDERR_FILENO;
}

static_assert(sizeof(termios) <= 64, "TNoEcho keeps a termios in 64 bytes");
#endif

} // namespace

bool IsTerminal(TStdStream stream)
{
#ifdef _WIN32
    return _isatty(Descriptor(stream)) != 0;
#else
    return isatty(Descriptor(stream)) == 1;
#endif
}

void UseUtf8Console()
{
#ifdef _WIN32
    if (gOldOutputCP || !GetConsoleWindow())
        return;
    gOldOutputCP = GetConsoleOutputCP();
    gOldInputCP = GetConsoleCP();
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
    std::atexit(RestoreCodePages);
#endif
}

TNoEcho::TNoEcho()
{
    if (!IsTerminal(TStdStream::In))
        return;
#ifdef _WIN32
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(input, &mode))
        return;
    FOldMode = mode;
    FActive = SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
#else
    termios old{};
    if (tcgetattr(STDIN_FILENO, &old) != 0)
        return;
    std::memcpy(FOld, &old, sizeof old);
    termios silent = old;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    FActive = tcsetattr(STDIN_FILENO, TCSANOW, &silent) == 0;
#endif
}

TNoEcho::~TNoEcho()
{
    if (!FActive)
        return;
#ifdef _WIN32
    SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), static_cast<DWORD>(FOldMode));
#else
    termios old{};
    std::memcpy(&old, FOld, sizeof old);
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
#endif
}
