// 导出结果 → "分班报告(PDF)…" and "打印…" on a divided task: the PDF file the command writes (read
// back by poppler's pdfinfo and pdftotext) and the print preview it opens.
#include "resultfixture.h"
#include "gui/results/reportcommand.h"
#include "gui/shell/filedialog.h"
#include "gui/shell/messagebox.h"
#include "support/modaldriver.h"
#include "support/sampletask.h"

#include "core/division/inst.h"
#include "core/results/exporter.h"

#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace resultfixture;

namespace {
// Only standard output is returned: if the program can't start, exits with an error or runs past
// the wait, the result is empty or partial, and the callers' contains() checks are what fail.
QString Run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // Waits up to 60000 ms; reading straight after start() would find little or no output.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

// Each case builds its own task, so no division or exchange carries over. The record of
// TMessageBox is static, so the cases that read its last box clear it first.
class TestReportCommand : public QObject
{
    Q_OBJECT

private slots:
    void pdfHoldsEveryNameAndTheHandExchange()
    {
        TTab tab(Grade(120, 4));
        QVERIFY(tab.Divide());
        // One hand exchange: it is listed in the report.
        TStudent* a = FirstFreeOf(tab.Inst->Bans()[0]);
        TStudent* b = FirstFreeOf(tab.Inst->Bans()[1]);
        // FirstFreeOf returns null for a class whose students all have a preset, and both pointers
        // are used below.
        QVERIFY(a && b);
        const QString aName = a->Xingming();
        QVERIFY(tab.Doc->ExchangeSettled(a, b));
        QTemporaryDir dir;
        // Chosen without a suffix, so the comparison with "报告.pdf" shows that the command appends
        // it.
        const QString chosen = dir.filePath(QStringLiteral("报告"));
        TFileDialog::SetNextFileName(chosen);
        QString written;
        TMessageBox::ClearShown();
        TModalDriver driver; // answers the box that says where the report went
        QVERIFY(ExportFairnessReportPdf(nullptr, *tab.Doc, &written));
        QCOMPARE(written, chosen + QStringLiteral(".pdf"));
        QVERIFY(TMessageBox::Shown().last().Text.startsWith(QStringLiteral("分班报告已写出")));
        QVERIFY(Run(QStringLiteral("pdfinfo"), {written}).contains(QStringLiteral("Pages:")));
        // The "-" makes pdftotext write to standard output, which is what Run collects.
        const QString text = Run(QStringLiteral("pdftotext"), {written, QStringLiteral("-")});
        for (const TStudent* s : tab.Inst->Students())
            QVERIFY2(text.contains(s->Xingming()), qPrintable(s->Xingming()));
        QVERIFY(text.contains(QStringLiteral("1. 手工调班：第%1号%2").arg(a->SN1()).arg(aName)));
        // 11 is the seed that TTab::Divide sets before dividing.
        QVERIFY(text.contains(QStringLiteral("随机种子：11")));
    }

    void printPreviewShowsTheReport()
    {
        TTab tab(Grade(60, 3));
        QVERIFY(tab.Divide());
        TModalDriver driver;
        // Stays -1 if the step never runs or stops early, which then fails the page check: a
        // QVERIFY inside the lambda leaves only the lambda.
        int pages = -1;
        driver.Steps << [&](QWidget* modal) {
            auto* preview = qobject_cast<QPrintPreviewDialog*>(modal);
            QVERIFY(preview);
            auto* widget = preview->findChild<QPrintPreviewWidget*>();
            QVERIFY(widget);
            // Lays out the pages now, so that the count doesn't depend on whether the dialog has
            // already done so.
            widget->updatePreview();
            pages = widget->pageCount();
            preview->reject();
        };
        // The preview is modal, so the step must be queued before this call; its reject() lets the
        // call return.
        PrintFairnessReport(nullptr, *tab.Doc);
        QVERIFY(driver.Unexpected.isEmpty());
        // The task and charts, the record, one page per class.
        QVERIFY2(pages >= 2 + 3, qPrintable(QString::number(pages)));
    }

    // The workbook of a division made in the desktop program is confirmed by zeb verify from the
    // roster, and a hand exchange made in the program is named as explaining the difference.
    void aDivisionOfTheDesktopProgramVerifies()
    {
        QString error;
        std::unique_ptr<TInst> inst = testsupport::SampleTask(&error);
        QVERIFY2(inst, qPrintable(error));
        TInstDocument doc(inst.get());
        QVERIFY2(testsupport::DivideSampleTask(doc, &error), qPrintable(error));
        QTemporaryDir dir;
        const QString roster = QStringLiteral(ZEB_EXAMPLES "/grade.xls");
        // Gives the export error, or the exit code and the output in one string, such as "0 一致：…",
        // so a single comparison checks both.
        auto exportAndVerify = [&](const QString& name) {
            // Read anew on each call, so the second export takes its options from the document
            // after the exchange.
            TExportOptions options = ReportOptionsOf(doc).Export;
            const QString path = dir.filePath(name);
            if (!TryExportInstResult(doc.Inst(), path, options, false, &error))
                return error;
            QProcess p;
            p.start(QStringLiteral(ZEB_BINARY), {QStringLiteral("verify"), roster, path});
            p.waitForFinished(60000);
            return QString::number(p.exitCode()) + u' ' +
                   QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        };
        QCOMPARE(exportAndVerify(QStringLiteral("a.xls")),
                 QStringLiteral("0 一致：按随机种子1对该名单重新分班，结果与公布的分班完全相同"));
        TStudent* a = FirstFreeOf(inst->Bans()[0]);
        TStudent* b = FirstFreeOf(inst->Bans()[1]);
        // Must follow the first check, which expects the untouched division. One exchange moves
        // two students, hence "2名" and "1次" in the answer below.
        QVERIFY(doc.ExchangeSettled(a, b));
        const QString answer = exportAndVerify(QStringLiteral("b.xlsx"));
        QVERIFY2(answer.startsWith(QStringLiteral("1 不一致：2名学生的班级不同")), qPrintable(answer));
        QVERIFY2(answer.endsWith(QStringLiteral("公布结果记录了1次手工调班，依次调班后与公布的分班完全相同")),
                 qPrintable(answer));
    }

    void notDividedSaysSo()
    {
        // Divide() is deliberately not called, so the export has to return false and leave its
        // message as the last box.
        TTab tab(Grade(30, 2));
        TMessageBox::ClearShown();
        TModalDriver driver;
        QVERIFY(!ExportFairnessReportPdf(nullptr, *tab.Doc));
        QCOMPARE(TMessageBox::Shown().last().Text, QStringLiteral("请先执行自动分班！"));
    }
};

QTEST_MAIN(TestReportCommand)
#include "reportcommand_test.moc"
