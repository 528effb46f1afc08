/*
 * Keeps one process-wide pointer to the current message sink and sends hints, warnings and errors
 * through it, with a stderr sink as the fallback.
 */
#include "core/common/messagesink.h"

#include <QTextStream>

#include <cstdio>

namespace {
TStderrMessageSink gStderrSink;
TMessageSink* gSink = &gStderrSink;
} // namespace

void TStderrMessageSink::ShowMessage(const QString& text, const QString& title, TMessageIcon)
{
    QTextStream err(stderr);
    err << title << QStringLiteral(": ") << text << Qt::endl;
}

TMessageSink& MessageSink()
{
    return *gSink;
}

void SetMessageSink(TMessageSink* sink)
{
    // Null is mapped to the stderr sink here, so the other functions can dereference gSink without
    // a check.
    gSink = sink ? sink : &gStderrSink;
}

void ShowHint(const QString& text)
{
    gSink->ShowMessage(text, QStringLiteral("提示"), TMessageIcon::Information);
}

bool RefuseWithHint(const QString& text, bool showMessage, QString* message)
{
    if (message)
        *message = text;
    if (showMessage)
        ShowHint(text);
    return false;
}

void ShowWarning(const QString& text)
{
    gSink->ShowMessage(text, QStringLiteral("警告"), TMessageIcon::Warning);
}

void ShowError(const QString& text)
{
    gSink->ShowMessage(text, QStringLiteral("错误"), TMessageIcon::Error);
}

// FPrevious takes the current sink before the body replaces it; nested scopes must therefore end
// in reverse order.
TScopedMessageSink::TScopedMessageSink(TMessageSink* sink) : FPrevious(gSink)
{
    SetMessageSink(sink);
}

TScopedMessageSink::~TScopedMessageSink()
{
    gSink = FPrevious;
}
