#pragma once

#include "sheetio/bookdoc.h"

#include <QString>

// How the sheets of the result workbook print: on A4, fitted to the page width, the title rows
// repeated on every page, the task's brief and the sheet's subject in the header and
// "第&P页 共&N页" in the footer.

// Students per printed page of a list: a list of n students is fitted to one page wide and
// ceil(n / 50) pages tall.
inline constexpr int kStudentsPerPrintedPage = 50;

// A list (the whole list or a class list) of `students` rows under its title row 0, portrait.
sheetio::PageSetup ListPageSetup(const QString& brief, const QString& listName, int students);

// The evaluation sheet, landscape: one page for up to kEvaluationOnePageRows rows; a longer
// sheet (many classes) is fitted to the width only and repeats its title rows 0-2.
inline constexpr int kEvaluationOnePageRows = 40;
sheetio::PageSetup EvaluationPageSetup(const QString& brief, int lastRow);
