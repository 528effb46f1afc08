#include "cli/terminaltext.h"

#include <QBuffer>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

QByteArray Through(const QList<QByteArray>& writes)
{
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    {
        TTerminalTextDevice device(&target);
        for (const QByteArray& w : writes)
            device.write(w);
    }
    return target.data();
}

TEST(TerminalText, ControlCharactersAreWrittenEscapedAndTextStaysAsItIs)
{
    struct Case
    {
        QList<QByteArray> writes;
        QByteArray shown;
    };
    const Case cases[] = {
        // A title change, a bell and a screen clear hidden in a name.
        {{"\xe5\xbc\xa0\x1b]0;owned\x07\x1b[2J\xe4\xb8\x89\n"},
         "\xe5\xbc\xa0\\x1b]0;owned\\x07\\x1b[2J\xe4\xb8\x89\n"},
        {{"a\tb\n"}, "a\tb\n"},
        {{"x\ry\x7f\x01"}, "x\\x0dy\\x7f\\x01"},
        // C1 controls (a CSI is U+009B) in UTF-8, also split over two writes.
        {{"a\xc2\x9b"
          "2Jb"},
         "a\\x9b2Jb"},
        {{"a\xc2", "\x9b"
                   "b"},
         "a\\x9bb"},
        // Other characters of that lead byte are text.
        {{"\xc2\xa9", "\xc2", "\xb0"}, "\xc2\xa9\xc2\xb0"},
        // A lead byte at the very end is not lost.
        {{"a\xc2"}, "a\xc2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Through(c.writes), c.shown) << c.writes.join("|").toStdString();

    // The program's own drawing passes as it is, after what was held.
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    TTerminalTextDevice device(&target);
    QTextStream stream(&device);
    stream << QStringLiteral("名单\u001b[31m") << Qt::flush;
    device.WriteRaw("\r[##..] 50%");
    EXPECT_EQ(target.data(), QStringLiteral("名单\\x1b[31m\r[##..] 50%").toUtf8());
}

} // namespace
