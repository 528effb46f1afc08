#pragma once

#include <QString>

#include <cstdint>
#include <optional>

class TProgress;

// Settings of one export of a division result.
struct TExportOptions
{
    // Shown in the evaluation sheet's title "【<brand>分班】结果评估"; a deployment setting.
    QString BrandName = QStringLiteral("ZebClient");
    // What makes the run reproducible, written below the evaluation sheet's class table:
    // the seed the division run drew from (none when it re-seeded from the clock), the
    // workbook the students came from (its SHA-256 digest is written; empty when unknown)
    // and the program's version.
    std::optional<std::uint64_t> Seed;
    QString InputPath;
    QString Version;
    // Told as the sheets are built and the file is written; null: no report.
    TProgress* Progress = nullptr;
};

// The lowercase hexadecimal SHA-256 digest of a file's bytes, or an empty text with *error
// (Chinese, naming the file) when the file cannot be read.
QString FileSha256Hex(const QString& path, QString* error);
