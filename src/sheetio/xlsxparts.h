#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace sheetio {

class SheetBuilder;

// Parsers of the XML parts of an .xlsx package. Elements are matched by local name only, so
// both the transitional and the strict namespaces of the format are read. Each returns false
// (or Corrupt) on malformed XML or content that cannot belong to a sound workbook.

struct XlsxRelationship
{
    QString Type;   // full type URI
    QString Target; // part name inside the package, resolved against the source part
};

// Relationship id → relationship, from a .rels part that belongs to sourcePart
// ("xl/workbook.xml" for "xl/_rels/workbook.xml.rels"; empty for the package's "_rels/.rels").
bool ParseRelationships(const QByteArray& xml, const QString& sourcePart,
                        QHash<QString, XlsxRelationship>* out);

// The name of the .rels part that belongs to a part: "xl/workbook.xml" → "xl/_rels/workbook.xml.rels".
QString RelationshipsPartOf(const QString& partName);

// True when a relationship type URI is of that kind ("worksheet", "officeDocument", …).
bool IsRelationshipType(const QString& type, QLatin1String kind);

struct XlsxSheetEntry
{
    QString Name;
    QString RelId;
};

// The <sheet> entries of workbook.xml, in workbook order (at most one more than kMaxSheets, so
// that the caller can refuse the workbook as too large).
bool ParseWorkbookSheets(const QByteArray& xml, QList<XlsxSheetEntry>* out);

// Whether workbook.xml asks for every formula to be calculated again on opening (calcPr
// fullCalcOnLoad): writers that calculate nothing (openpyxl, xlsxwriter) set it and store no
// result or 0 in formula cells.
bool WorkbookCalculatesOnLoad(const QByteArray& xml);

enum class XlsxSheetResult { Ok, Corrupt, TooLarge };

// The shared string table, each text with its rich-text runs joined, phonetic runs left out and
// its ASCII spaces already removed.
XlsxSheetResult ParseSharedStrings(const QByteArray& xml, QStringList* out);

// The cells of one worksheet part into builder. A formula cell without a stored value becomes an
// issue (CellIssueKind::FormulaWithoutResult) instead of a blank; with calculatesOnLoad (see
// WorkbookCalculatesOnLoad) so does one whose stored value is the number 0, the placeholder such
// writers store.
XlsxSheetResult ParseWorksheet(const QByteArray& xml, const QStringList& sharedStrings, SheetBuilder* builder,
                               bool calculatesOnLoad = false);

// "AB12" → row 11, column 27 (both from 0). False when malformed or beyond a sheet's size.
bool ParseCellReference(QStringView ref, int* row, int* col);

} // namespace sheetio
