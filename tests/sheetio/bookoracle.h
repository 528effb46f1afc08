#pragma once

// Independent readers of written workbooks for the writer tests: xlrd and Spreadsheet::ParseExcel
// for .xls, openpyxl for .xlsx, each run as a separate process on the file and reporting what it
// sees as JSON (scripts in tests/sheetio/oracles). CheckAgainstDoc compares that report with the
// description the file was written from.

#include "sheetio/bookdoc.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <utility>

namespace bookoracle {

enum class Oracle { Xlrd, ParseExcel, Openpyxl };

inline const char* OracleName(Oracle o)
{
    switch (o) {
    case Oracle::Xlrd:
        return "xlrd";
    case Oracle::ParseExcel:
        return "ParseExcel";
    case Oracle::Openpyxl:
        return "openpyxl";
    }
    return "?";
}

inline bool IsXlsOracle(Oracle o)
{
    return o != Oracle::Openpyxl;
}

inline QString OracleDir()
{
    // The reader scripts live beside the tests, next to the fixture folder.
    return QDir::cleanPath(QString::fromUtf8(ZEB_TEST_DATA) + QStringLiteral("/../sheetio/oracles")) + u'/';
}

struct Command
{
    QString Program;
    QStringList Probe; // arguments that succeed only when the reader's module is installed
    QStringList Run;   // arguments before the file name
};

inline Command CommandFor(Oracle o)
{
    // Debian's interpreter, where python3-xlrd and python3-openpyxl are installed; a python3
    // earlier on PATH may be another one without them.
    const QString python = QStringLiteral("/usr/bin/python3");
    switch (o) {
    case Oracle::Xlrd:
        return {python,
                {QStringLiteral("-c"), QStringLiteral("import xlrd")},
                {OracleDir() + QStringLiteral("xls_xlrd.py")}};
    case Oracle::ParseExcel:
        return {QStringLiteral("perl"),
                {QStringLiteral("-MSpreadsheet::ParseExcel"), QStringLiteral("-MJSON::PP"),
                 QStringLiteral("-e1")},
                {OracleDir() + QStringLiteral("xls_parseexcel.pl")}};
    case Oracle::Openpyxl:
        return {python,
                {QStringLiteral("-c"), QStringLiteral("import openpyxl")},
                {OracleDir() + QStringLiteral("xlsx_openpyxl.py")}};
    }
    return {};
}

inline bool Available(Oracle o)
{
    const Command cmd = CommandFor(o);
    QProcess p;
    p.start(cmd.Program, cmd.Probe);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// What the reader reports, or nullopt after recording a test failure.
inline std::optional<QJsonObject> Read(Oracle o, const QString& path)
{
    const Command cmd = CommandFor(o);
    QProcess p;
    p.start(cmd.Program, cmd.Run + QStringList{path});
    if (!p.waitForFinished(300000)) {
        ADD_FAILURE() << OracleName(o) << " did not finish";
        return std::nullopt;
    }
    const QByteArray out = p.readAllStandardOutput();
    const QByteArray err = p.readAllStandardError();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << OracleName(o) << " failed: " << err.toStdString();
        return std::nullopt;
    }
    // Readers warn on stderr about anything odd in the file; a clean file draws no warning.
    EXPECT_TRUE(err.trimmed().isEmpty()) << OracleName(o) << " warned: " << err.toStdString();
    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(out, &parseError);
    if (!json.isObject()) {
        ADD_FAILURE() << OracleName(o) << " printed no JSON: " << parseError.errorString().toStdString();
        return std::nullopt;
    }
    return json.object();
}

inline const char* LineName(sheetio::BorderLine l)
{
    switch (l) {
    case sheetio::BorderLine::None:
        return "none";
    case sheetio::BorderLine::Thin:
        return "thin";
    case sheetio::BorderLine::Medium:
        return "medium";
    }
    return "?";
}

inline const char* HName(sheetio::HAlign a)
{
    switch (a) {
    case sheetio::HAlign::General:
        return "general";
    case sheetio::HAlign::Left:
        return "left";
    case sheetio::HAlign::Center:
        return "center";
    case sheetio::HAlign::Right:
        return "right";
    }
    return "?";
}

inline const char* VName(sheetio::VAlign a)
{
    switch (a) {
    case sheetio::VAlign::Top:
        return "top";
    case sheetio::VAlign::Center:
        return "center";
    case sheetio::VAlign::Bottom:
        return "bottom";
    }
    return "?";
}

inline std::string S(const QString& s)
{
    return s.toStdString();
}

inline void CheckStyle(const sheetio::CellStyle& want, const QJsonObject& got, Oracle o,
                       const std::string& where)
{
    const QJsonObject font = got[QStringLiteral("font")].toObject();
    EXPECT_EQ(S(font[QStringLiteral("name")].toString()), S(want.FontName)) << where;
    EXPECT_DOUBLE_EQ(font[QStringLiteral("size")].toDouble(), std::round(want.FontSize * 20) / 20) << where;
    EXPECT_EQ(font[QStringLiteral("bold")].toBool(), want.Bold) << where;
    if (o == Oracle::Xlrd) { // xlrd keeps the weight apart from the old bold bit; both must agree
        EXPECT_EQ(font[QStringLiteral("weight")].toInt(), want.Bold ? 700 : 400) << where;
    }
    EXPECT_EQ(S(got[QStringLiteral("h")].toString()), HName(want.Horizontal)) << where;
    EXPECT_EQ(S(got[QStringLiteral("v")].toString()), VName(want.Vertical)) << where;
    EXPECT_EQ(got[QStringLiteral("wrap")].toBool(), want.Wrap) << where;
    const QJsonObject b = got[QStringLiteral("borders")].toObject();
    EXPECT_EQ(S(b[QStringLiteral("left")].toString()), LineName(want.Left)) << where;
    EXPECT_EQ(S(b[QStringLiteral("right")].toString()), LineName(want.Right)) << where;
    EXPECT_EQ(S(b[QStringLiteral("top")].toString()), LineName(want.Top)) << where;
    EXPECT_EQ(S(b[QStringLiteral("bottom")].toString()), LineName(want.Bottom)) << where;
}

// How closely a number must come back: xlrd reads the stored double; ParseExcel's JSON prints
// 15 significant digits and libxlsxwriter stores 16.
inline double NumberTolerance(Oracle o)
{
    return o == Oracle::Xlrd ? 0 : 1e-14;
}

// True for a cell inside a merged area other than its top-left one.
inline bool Covered(const sheetio::SheetDoc& sheet, const sheetio::CellPos& p)
{
    for (const sheetio::CellRange& m : sheet.Merges)
        if (m.Contains(p.Row, p.Col) && (m.Row1 != m.Row2 || m.Col1 != m.Col2) &&
            !(p.Row == m.Row1 && p.Col == m.Col1))
            return true;
    return false;
}

inline void CheckCells(const sheetio::SheetDoc& want, const QJsonArray& cells, Oracle o, bool checkStyles)
{
    // openpyxl replaces the covered cells of a merged area by placeholders without their own
    // value or look, so only the other readers can check them.
    const bool skipCovered = o == Oracle::Openpyxl;
    QMap<sheetio::CellPos, QJsonObject> got;
    for (const QJsonValue& v : cells) {
        const QJsonObject c = v.toObject();
        got.insert({c[QStringLiteral("r")].toInt(), c[QStringLiteral("c")].toInt()}, c);
    }
    std::set<std::pair<int, int>> expected;
    for (auto it = want.Cells.cbegin(); it != want.Cells.cend(); ++it) {
        const std::string where =
            S(want.Name) + "!R" + std::to_string(it.key().Row) + "C" + std::to_string(it.key().Col);
        const QString* text = std::get_if<QString>(&it->Value);
        const double* number = std::get_if<double>(&it->Value);
        const bool hasText = text && !text->isEmpty();
        if (!hasText && !number && it->Style == sheetio::CellStyle())
            continue; // nothing to write
        if (skipCovered && Covered(want, it.key()))
            continue;
        auto found = got.constFind(it.key());
        if (found == got.cend()) {
            ADD_FAILURE() << where << " missing";
            continue;
        }
        expected.insert({it.key().Row, it.key().Col});
        const QString type = (*found)[QStringLiteral("type")].toString();
        if (hasText) {
            EXPECT_EQ(S(type), "text") << where;
            EXPECT_EQ(S((*found)[QStringLiteral("value")].toString()), S(*text)) << where;
        } else if (number) {
            EXPECT_EQ(S(type), "number") << where;
            const double back = (*found)[QStringLiteral("value")].toDouble();
            EXPECT_LE(std::abs(back - *number), NumberTolerance(o) * std::max(1.0, std::abs(*number)))
                << where << " " << back << " vs " << *number;
        } else {
            EXPECT_EQ(S(type), "blank") << where;
        }
        if (checkStyles)
            CheckStyle(it->Style, *found, o, where);
    }
    for (auto it = got.cbegin(); it != got.cend(); ++it)
        if (!expected.count({it.key().Row, it.key().Col}) && !(skipCovered && Covered(want, it.key())))
            ADD_FAILURE() << S(want.Name) << " has an unexpected cell at R" << it.key().Row << "C"
                          << it.key().Col << ": "
                          << S(QString::fromUtf8(QJsonDocument(it.value()).toJson(QJsonDocument::Compact)));
}

inline void CheckLayout(const sheetio::SheetDoc& want, const QJsonObject& got, Oracle o)
{
    const QJsonObject rows = got[QStringLiteral("rows")].toObject();
    for (auto it = want.RowHeights.cbegin(); it != want.RowHeights.cend(); ++it) {
        const QJsonObject row = rows[QString::number(it.key())].toObject();
        EXPECT_DOUBLE_EQ(row[QStringLiteral("points")].toDouble(), std::round(it.value() * 20) / 20)
            << S(want.Name) << " row " << it.key();
        if (o != Oracle::ParseExcel) { // ParseExcel does not report the flag
            EXPECT_TRUE(row[QStringLiteral("custom")].toBool()) << S(want.Name) << " row " << it.key();
        }
    }
    // Only xlrd tells a height set by hand from a fitted one (openpyxl counts any height as set).
    for (auto it = rows.constBegin(); it != rows.constEnd() && o == Oracle::Xlrd; ++it) {
        if (!want.RowHeights.contains(it.key().toInt())) {
            EXPECT_FALSE(it->toObject()[QStringLiteral("custom")].toBool())
                << S(want.Name) << " row " << S(it.key()) << " marked as set by hand";
        }
    }

    const QJsonObject cols = got[QStringLiteral("cols")].toObject();
    EXPECT_EQ(cols.size(), want.ColumnWidths.size()) << S(want.Name);
    for (auto it = want.ColumnWidths.cbegin(); it != want.ColumnWidths.cend(); ++it)
        EXPECT_EQ(cols[QString::number(it.key())].toInt(-1), sheetio::ColumnPixels(it.value()))
            << S(want.Name) << " column " << it.key() << " width " << it.value();

    QSet<QString> wantMerges;
    for (const sheetio::CellRange& m : want.Merges)
        if (m.Row1 != m.Row2 || m.Col1 != m.Col2)
            wantMerges.insert(QStringLiteral("%1,%2,%3,%4").arg(m.Row1).arg(m.Col1).arg(m.Row2).arg(m.Col2));
    QSet<QString> gotMerges;
    for (const QJsonValue& v : got[QStringLiteral("merges")].toArray()) {
        const QJsonArray m = v.toArray();
        gotMerges.insert(QStringLiteral("%1,%2,%3,%4")
                             .arg(m[0].toInt())
                             .arg(m[1].toInt())
                             .arg(m[2].toInt())
                             .arg(m[3].toInt()));
    }
    EXPECT_EQ(gotMerges, wantMerges) << S(want.Name);
}

// Everything the reader saw must be what the description holds.
inline void CheckAgainstDoc(const sheetio::BookDoc& doc, const QJsonObject& report, Oracle o,
                            bool checkStyles = true)
{
    const QJsonArray sheets = report[QStringLiteral("sheets")].toArray();
    ASSERT_EQ(sheets.size(), doc.Sheets.size());
    for (qsizetype i = 0; i < doc.Sheets.size(); ++i) {
        const QJsonObject got = sheets[i].toObject();
        EXPECT_EQ(S(got[QStringLiteral("name")].toString()), S(doc.Sheets[i].Name));
        CheckCells(doc.Sheets[i], got[QStringLiteral("cells")].toArray(), o, checkStyles);
        CheckLayout(doc.Sheets[i], got, o);
    }
}

} // namespace bookoracle
