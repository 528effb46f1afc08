/*
 * Copies text to the target device with control characters turned into visible escapes. A C1
 * character takes two bytes, so a lead byte that ends one write is remembered in FHeldC2 and
 * settled by whatever comes next.
 */
#include "cli/terminaltext.h"

namespace {
bool IsC0Escaped(unsigned char c)
{
    return (c < 0x20 && c != '\t' && c != '\n') || c == 0x7f;
}

// Pads to two digits: 7 becomes \x07.
void AppendEscape(QByteArray& out, unsigned c)
{
    out += "\\x";
    out += QByteArray::number(c, 16).rightJustified(2, '0');
}
} // namespace

TTerminalTextDevice::TTerminalTextDevice(QIODevice* target, QObject* parent)
    : QIODevice(parent), FTarget(target)
{
    // Unbuffered, so text reaches writeData at once and stays in order with WriteRaw, which goes
    // to the target directly.
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

TTerminalTextDevice::~TTerminalTextDevice()
{
    if (FHeldC2)
        FTarget->write("\xc2", 1);
}

void TTerminalTextDevice::WriteRaw(const QByteArray& bytes)
{
    if (FHeldC2) {
        FTarget->write("\xc2", 1);
        FHeldC2 = false;
    }
    FTarget->write(bytes);
}

qint64 TTerminalTextDevice::writeData(const char* data, qint64 size)
{
    QByteArray out;
    out.reserve(static_cast<qsizetype>(size) + 8);
    qint64 i = 0;
    if (FHeldC2) {
        FHeldC2 = false;
        if (size == 0)
            return 0;
        const auto next = static_cast<unsigned char>(data[0]);
        if (next >= 0x80 && next <= 0x9f) {
            AppendEscape(out, next);
            i = 1;
        } else {
            out += '\xc2';
        }
    }
    for (; i < size; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (IsC0Escaped(c)) {
            AppendEscape(out, c);
        } else if (c == 0xc2) {
            // U+0080–U+009F are C2 80 – C2 9F in UTF-8.
            if (i + 1 == size) {
                FHeldC2 = true;
            } else if (const auto next = static_cast<unsigned char>(data[i + 1]);
                       next >= 0x80 && next <= 0x9f) {
                // The pair C2 9B comes out as \x9b: the lead byte is dropped and the second
                // skipped.
                AppendEscape(out, next);
                ++i;
            } else {
                out += static_cast<char>(c);
            }
        } else {
            out += static_cast<char>(c);
        }
    }
    if (!out.isEmpty() && FTarget->write(out) < 0)
        return -1;
    // Counts the bytes taken in, not the longer escaped text, as QIODevice expects.
    return size;
}
