#pragma once

#include <QString>

#include <cstdint>

// Long operations report their progress through this interface: the GUI shows the shared
// progress window, the CLI draws a bar on a terminal. Callers accept a null pointer (no report).
class TProgress
{
public:
    virtual ~TProgress() = default;
    virtual void SetTitle(const QString& title) = 0;
    virtual void SetTotalParts(std::int64_t total) = 0;
    virtual void SetPartsCompleted(std::int64_t done) = 0;
    virtual void IncreasePartsCompleted(std::int64_t n) = 0;

    // The user's wish to end a long operation early; an implementation that offers a stop button
    // returns true from the click on. The division honours it only in its exchange trips: they stop
    // at the next progress report once this is true. Every tried exchange is either kept or undone
    // before that report, so the placement is valid and its evaluation current; the division reached
    // so far is kept, and the task counts as divided as after a complete run.
    virtual bool StopRequested() const { return false; }
};

// Null-safe helpers for core code.
inline void ProgressTitle(TProgress* p, const QString& title)
{
    if (p)
        p->SetTitle(title);
}
inline void ProgressReset(TProgress* p, std::int64_t total)
{
    if (p) {
        p->SetTotalParts(total);
        p->SetPartsCompleted(0);
    }
}
inline void ProgressSet(TProgress* p, std::int64_t done)
{
    if (p)
        p->SetPartsCompleted(done);
}
inline void ProgressStep(TProgress* p, std::int64_t n = 1)
{
    if (p)
        p->IncreasePartsCompleted(n);
}
inline bool ProgressStopRequested(const TProgress* p)
{
    return p && p->StopRequested();
}
