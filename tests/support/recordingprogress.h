#pragma once

#include "core/common/progress.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// Records what a long operation reports: one phase per SetTotalParts, with the title in force,
// its total, the parts done when the next phase began (or at the end) and the highest figure
// ever reported within it.
class TRecordingProgress : public TProgress
{
public:
    struct TPhase
    {
        QString Title;
        std::int64_t Total = 0;
        std::int64_t Done = 0;
        std::int64_t MaxDone = 0;
    };

    void SetTitle(const QString& title) override { FTitle = title; }
    void SetTotalParts(std::int64_t total) override { Phases.push_back({FTitle, total, 0, 0}); }
    void SetPartsCompleted(std::int64_t done) override { Done(done); }
    void IncreasePartsCompleted(std::int64_t n) override
    {
        Done(Phases.empty() ? n : Phases.back().Done + n);
    }

    QStringList Titles() const
    {
        QStringList titles;
        for (const TPhase& p : Phases)
            if (titles.isEmpty() || titles.back() != p.Title)
                titles.append(p.Title);
        return titles;
    }

    std::vector<TPhase> Phases;

private:
    void Done(std::int64_t done)
    {
        if (Phases.empty())
            Phases.push_back({FTitle, 0, 0, 0});
        Phases.back().Done = done;
        if (done > Phases.back().MaxDone)
            Phases.back().MaxDone = done;
    }
    QString FTitle;
};
