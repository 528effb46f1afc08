#include "exporter.h"

#include "common/messagesink.h"
#include "common/progress.h"
#include "common/zeberror.h"
#include "division/inst.h"
#include "expbanlist.h"
#include "expevaluation.h"
#include "expwholelist.h"
#include "sheetio/biffwriter.h"
#include "sheetio/xlsxbookwriter.h"

#include <exception>

TExporter::TExporter(TInst& inst, const TExportOptions& options) : FInst(inst), FOptions(options)
{
    const int banCount = inst.Bans().Count();
    FBook.Sheets.resize(banCount + 2);
    FBook.Sheets[0].Name = QStringLiteral("全体名单");
    for (int c = 0; c < banCount; ++c)
        FBook.Sheets[c + 1].Name = inst.Bans()[c]->Name();
    FBook.Sheets[banCount + 1].Name = QStringLiteral("分班结果评估");

    FEXP全体名单 = std::make_unique<TEXP全体名单>(inst, &FBook.Sheets[0]);
    for (int c = 0; c < banCount; ++c)
        FEXP按班名单s.push_back(std::make_unique<TEXP按班名单>(inst, inst.Bans()[c], &FBook.Sheets[c + 1]));
    FEXP分班结果评估 = std::make_unique<TEXP分班结果评估>(inst, &FBook.Sheets[banCount + 1], FOptions);
}

TExporter::~TExporter() = default;

void TExporter::BuildSheets()
{
    // Parts are students: the whole list, the class lists, then writing them (SaveToFile);
    // the evaluation sheet counts one.
    TProgress* const progress = FOptions.Progress;
    const std::int64_t nos = FInst.Students().GetNOS();
    ProgressTitle(progress, QStringLiteral("正在导出分班结果..."));
    ProgressReset(progress, 3 * nos + 1);
    FEXP全体名单->doCells();
    ProgressStep(progress, nos);
    for (std::size_t c = 0; c < FEXP按班名单s.size(); ++c) {
        FEXP按班名单s[c]->doCells();
        ProgressStep(progress, FInst.Bans()[static_cast<int>(c)]->NOS());
    }
    FEXP分班结果评估->doCells();
    ProgressStep(progress, 1);
}

bool TExporter::SaveToFile(const QString& path, QString* error) const
{
    const bool ok =
        IsXlsxFileName(path) ? sheetio::WriteXlsx(FBook, path, error) : sheetio::WriteXls(FBook, path, error);
    if (ok)
        ProgressStep(FOptions.Progress, FInst.Students().GetNOS());
    return ok;
}

QString ExportFileName(const QString& chosen)
{
    if (chosen.endsWith(QStringLiteral("xls"), Qt::CaseInsensitive) || IsXlsxFileName(chosen))
        return chosen;
    return chosen + QStringLiteral(".xls");
}

bool IsXlsxFileName(const QString& name)
{
    return name.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
}

namespace {
bool Fail(const QString& text, bool dialogIfNotOk, QString* error)
{
    if (error)
        *error = text;
    if (dialogIfNotOk)
        ShowWarning(text);
    return false;
}
} // namespace

bool TryExportInstResult(TInst& inst, const QString& fileName, const TExportOptions& options,
                         bool dialogIfNotOk, QString* error, QString* writtenPath)
{
    const QString path = ExportFileName(fileName);
    if (writtenPath)
        *writtenPath = path;
    if (!inst.Executed())
        return Fail(QStringLiteral("请先执行自动分班！"), dialogIfNotOk, error);
    QString reason;
    try {
        // The exporter reads the task as it is now; it is freed before returning.
        TExporter exporter(inst, options);
        exporter.BuildSheets();
        if (exporter.SaveToFile(path, &reason))
            return true;
    } catch (const EZebError& e) {
        reason = QStringLiteral("内部错误：%1").arg(e.Message());
    } catch (const std::exception& e) {
        reason = QStringLiteral("内部错误：%1").arg(QString::fromUtf8(e.what()));
    }
    return Fail(QStringLiteral("分班结果导出失败！%1").arg(reason), dialogIfNotOk, error);
}
