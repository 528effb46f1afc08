#pragma once

#include "core/results/exportoptions.h"

#include <QDate>
#include <QString>

class QPagedPaintDevice;
class TInst;

// Settings of one fairness report ("分班报告") of a divided task.
struct TReportOptions
{
    // Brand, seed, program version and the changes made after the division, as for the workbook.
    TExportOptions Export;
    QString InputName; // the roster's file name; empty: not known
    QString UserCode;  // who divided the task; empty: not known
    QDate Date = QDate::currentDate();
    // The class lists show 序号, 姓名 and 性别 only, since posted lists must not show marks;
    // this adds every mark subject.
    bool WithMarks = false;
};

// Draws the report of a divided task on a paged device set to A4 portrait (QPdfWriter, QPrinter):
// page 1 the task, the statistics of 各班录取情况统计 and the charts of the classes' balance;
// then what was asked and met (forced, wished, dispersion groups), the changes made by hand
// after the division and the record of the run (version, seed, input and its SHA-256,
// evaluation, settings); then one page per class with its list, ready to post (a long list
// runs on). Needs a QGuiApplication (fonts); the painter must not be active on device yet.
void PaintFairnessReport(const TInst& inst, const TReportOptions& options, QPagedPaintDevice& device);

// Writes the report as a PDF with its fonts embedded and its text searchable. The file appears
// only when complete (QSaveFile). False with *error (Chinese, naming the file) when the task is
// not divided, no QGuiApplication exists, or the file cannot be written.
bool WriteFairnessReport(const TInst& inst, const TReportOptions& options, const QString& path,
                         QString* error);
