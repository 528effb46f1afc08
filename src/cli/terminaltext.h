#pragma once

#include <QIODevice>

// Output to a terminal: every control character in the text (C0 but tab and line feed, DEL, and
// the C1 range U+0080–U+009F) is written as "\xNN", so that a name
// holding an escape sequence ("\x1b]0;…\x07", "\x1b[2J") cannot retitle, clear or reprogram
// the terminal. Files never pass through it: they keep the text as it is. Writes the bytes of
// UTF-8 text; a character split over two writes is held until its rest comes.
class TTerminalTextDevice : public QIODevice
{
public:
    // target is not owned and must outlive this device.
    explicit TTerminalTextDevice(QIODevice* target, QObject* parent = nullptr);
    // A lead byte still held goes out as it is.
    ~TTerminalTextDevice() override;
    // Bytes of the program's own drawing (the progress bar's "\r"), written as they are, after
    // whatever is still held.
    void WriteRaw(const QByteArray& bytes);
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    QIODevice* FTarget;
    bool FHeldC2 = false; // a lead byte 0xC2 at the end of the last write
};
