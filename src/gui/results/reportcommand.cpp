/*
 * Hands the fairness report of a divided task to the user, as a PDF file or through a print
 * preview. Both commands turn an undivided task away first and take their options from
 * ReportOptionsOf, so file and print carry the same details for the same state of the document.
 * The report itself is produced by WriteFairnessReport and PaintFairnessReport.
 */
#include "gui/results/reportcommand.h"

#include "gui/shell/filedialog.h"
#include "gui/shell/instdocument.h"
#include "gui/shell/messagebox.h"

#include "core/division/inst.h"
#include "core/results/afterdivision.h"
#include "core/storage/storagecontext.h"
#include "core/storage/userinfo.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrinter>

TReportOptions ReportOptionsOf(const TInstDocument& doc)
{
    TReportOptions options;
    options.Export.Version = QStringLiteral(ZEB_VERSION);
    options.Export.Seed = doc.LastRunSeed();
    options.Export.Changes = AfterDivisionChanges(doc.Inst(), doc.HandExchanges(), doc.RosterChanges());
    // Without a current user, UserCode keeps its default.
    if (const TUserInfo* user = StorageContext().CurrentUser())
        options.UserCode = user->UserCode();
    return options;
}

bool ExportFairnessReportPdf(QWidget* parent, const TInstDocument& doc, QString* writtenPath)
{
    if (!doc.Inst().Executed()) {
        TMessageBox::Information(parent, QStringLiteral("请先执行自动分班！"));
        return false;
    }
    QString fileName = TFileDialog::GetSaveFileName(parent, QStringLiteral("分班报告(PDF)"),
                                                    doc.Inst().TaskBrief() + QStringLiteral("_分班报告.pdf"),
                                                    QStringLiteral("PDF 文件 (*.pdf)"));
    // An empty name means that the dialog was cancelled, which needs no message.
    if (fileName.isEmpty())
        return false;
    // The ending is added before the existence check, so that the question below concerns the file
    // really written: "a" becomes "a.pdf", while "a.PDF" stays.
    if (!fileName.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        fileName += QStringLiteral(".pdf");
    if (QFileInfo::exists(fileName) &&
        TMessageBox::Question(parent, QStringLiteral("已存在同名文件,继续执行将导致原文件被删除！是否继续?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    QString error;
    if (!WriteFairnessReport(doc.Inst(), ReportOptionsOf(doc), fileName, &error)) {
        TMessageBox::Warning(parent, error);
        return false;
    }
    // Set only on success: with a false result the caller's string is unchanged. A null pointer is
    // allowed.
    if (writtenPath)
        *writtenPath = fileName;
    TMessageBox::Information(parent,
                             QStringLiteral("分班报告已写出：%1").arg(QDir::toNativeSeparators(fileName)));
    return true;
}

void PrintFairnessReport(QWidget* parent, const TInstDocument& doc)
{
    if (!doc.Inst().Executed()) {
        TMessageBox::Information(parent, QStringLiteral("请先执行自动分班！"));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    printer.setDocName(QStringLiteral("分班报告：") + doc.Inst().TaskBrief());
    // Collected once before the preview opens, so that each repaint uses the same options.
    const TReportOptions options = ReportOptionsOf(doc);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("reportPrintPreviewDialog"));
    preview.setWindowTitle(QStringLiteral("打印分班报告"));
    preview.resize(900, 700);
    // paintRequested can come more than once, for example after a change of the page setup, and
    // each time the whole report is painted. Capturing the locals by reference works because exec
    // blocks until the preview is closed.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&](QPrinter* target) { PaintFairnessReport(doc.Inst(), options, *target); });
    preview.exec();
}
