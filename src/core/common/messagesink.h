#pragma once

#include <QList>
#include <QString>

// What kind of box the interface shows for a message.
enum class TMessageIcon { Information, Warning, Error };

// The core reports every user-facing message through a sink: the GUI shows a message box,
// the CLI prints to stderr, tests record. Titles are "提示", "警告" or "错误".
class TMessageSink
{
public:
    virtual ~TMessageSink() = default;
    virtual void ShowMessage(const QString& text, const QString& title, TMessageIcon icon) = 0;
};

// Writes "title: text" lines to stderr; the default sink of the process.
class TStderrMessageSink : public TMessageSink
{
public:
    void ShowMessage(const QString& text, const QString& title, TMessageIcon icon) override;
};

// Keeps every message; for tests.
class TRecordingMessageSink : public TMessageSink
{
public:
    struct TEntry
    {
        QString Text;
        QString Title;
        TMessageIcon Icon;
    };
    void ShowMessage(const QString& text, const QString& title, TMessageIcon icon) override
    {
        Entries.push_back({text, title, icon});
    }
    QList<TEntry> Entries;
};

// The process-wide sink. Never null; SetMessageSink(nullptr) restores the stderr sink.
// The sink is not owned.
TMessageSink& MessageSink();
void SetMessageSink(TMessageSink* sink);

// Shorthands for the three kinds of box of the system.
void ShowHint(const QString& text);    // "提示", information icon
void ShowWarning(const QString& text); // "警告", warning icon
void ShowError(const QString& text);   // "错误", error icon
// A check that refuses: the text into *message (when given) and, with showMessage, shown as a hint;
// returns false.
bool RefuseWithHint(const QString& text, bool showMessage, QString* message);

// Installs a sink for the lifetime of a scope and restores the previous one.
class TScopedMessageSink
{
public:
    explicit TScopedMessageSink(TMessageSink* sink);
    ~TScopedMessageSink();
    TScopedMessageSink(const TScopedMessageSink&) = delete;
    TScopedMessageSink& operator=(const TScopedMessageSink&) = delete;

private:
    TMessageSink* FPrevious;
};
