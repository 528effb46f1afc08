#pragma once

#include "report/fairnessreport.h"

class QWidget;
class TInstDocument;

// The fairness report of the active task from the desktop program: 导出结果 → "分班报告(PDF)…"
// writes it as a PDF, "打印…" shows it in a print preview from which it is printed.

// What the report of a document's task shows: the run's seed, the program's version, the hand
// exchanges since the division and the signed-in user.
TReportOptions ReportOptionsOf(const TInstDocument& doc);

// Asks for a file name (the brief + "_分班报告.pdf"; ".pdf" added when missing), asks before
// replacing a file and writes the report; says so on success and opens nothing. False when
// cancelled or failed (after a warning).
bool ExportFairnessReportPdf(QWidget* parent, const TInstDocument& doc, QString* writtenPath = nullptr);

// The report in a QPrintPreviewDialog on A4 portrait, printed from there. The dialog is modal;
// tests reach it through QApplication::activeModalWidget().
void PrintFairnessReport(QWidget* parent, const TInstDocument& doc);
