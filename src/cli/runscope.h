#pragma once

#include "core/common/messagesink.h"
#include "core/common/randomsource.h"

#include <QTextStream>

#include <cstdint>
#include <optional>

// Messages of the core go to the command's error stream.
class TStreamMessageSink : public TMessageSink
{
public:
    explicit TStreamMessageSink(QTextStream& err) : FErr(err) {}
    void ShowMessage(const QString& text, const QString& title, TMessageIcon) override
    {
        FErr << title << QStringLiteral(": ") << text << Qt::endl;
    }

private:
    QTextStream& FErr;
};

// The run's draws follow its own seed; the source is put back afterwards (tests run many
// commands in one process).
class TRunSeedScope
{
public:
    explicit TRunSeedScope(std::optional<std::uint64_t> seed)
        : FSaved(RandomSource().State()), Seed(RandomSource().StartRun(seed))
    {
    }
    ~TRunSeedScope() { RandomSource().Restore(FSaved); }
    TRunSeedScope(const TRunSeedScope&) = delete;
    TRunSeedScope& operator=(const TRunSeedScope&) = delete;

private:
    TRandomSource::TState FSaved;

public:
    const TRandomSource::TRunSeed Seed;
};
