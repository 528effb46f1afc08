#pragma once

#include "core/results/divisionsettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace sheetio {
struct Workbook;
}

// What a published result (a result workbook or a JSON report, as a school posts it) says about
// its division: the seed, the roster's digest, the settings, the classes, every student's class
// in task order, and the hand exchanges made afterwards. It comes from outside: every reader
// refuses what it cannot read with a Chinese sentence and never trusts a count or a number.
struct TPublishedResult
{
    std::optional<std::uint64_t> Seed;
    QString Digest;
    std::optional<TDivisionSettings> Settings;
    QStringList ClassNames;
    QStringList Names;   // in task order (序号 - 1)
    QStringList Classes; // the class of each, in task order
    std::vector<std::pair<int, int>> HandExchanges;
};

// The seed as a result records it: "7" or "7 （时钟）" (readers of a workbook may drop the blank).
std::optional<std::uint64_t> PublishedSeedOf(const QString& text);

// A JSON report's bytes; `shown` names the file in messages.
bool ReadPublishedReport(const QByteArray& bytes, const QString& shown, TPublishedResult& p, QString* error);
// A result workbook's sheets 全体名单 and 分班结果评估.
bool ReadPublishedWorkbook(const sheetio::Workbook& book, const QString& shown, TPublishedResult& p,
                           QString* error);
