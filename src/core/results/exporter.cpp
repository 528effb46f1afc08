#include "core/results/exporter.h"

#include "core/common/messagesink.h"
#include "core/common/progress.h"
#include "core/common/zeberror.h"
#include "core/division/inst.h"
#include "core/results/expbanlist.h"
#include "core/results/expevaluation.h"
#include "core/results/exppage.h"
#include "core/results/expwholelist.h"
#include "sheetio/biffwriter.h"
#include "sheetio/xlsxbookwriter.h"

#include <QFileInfo>
#include <QSet>

#include <exception>

namespace {

QString WholeListSheetName()
{
    return QStringLiteral("全体名单");
}

QString EvaluationSheetName()
{
    return QStringLiteral("分班结果评估");
}

constexpr qsizetype kMaxSheetName = 31;

// At most `length` UTF-16 units, never ending inside a surrogate pair.
QString CutTo(const QString& text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    // When the last kept unit is the first half of a surrogate pair, the cut moves back by one, so
    // the result can be one unit shorter than asked.
    if (length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

QString SheetNameBase(const QString& name)
{
    static const QString forbidden = QStringLiteral(":\\/?*[]");
    QString out;
    for (QChar ch : name)
        out += forbidden.contains(ch) || ch.unicode() < 0x20 ? QChar(u'_') : ch;
    // Apostrophes at either end are refused; "_" keeps the name's length and look.
    if (out.startsWith(u'\''))
        out[0] = u'_';
    // The cut comes before the check of the last character, because cutting can bring an
    // apostrophe to the end.
    out = CutTo(out, kMaxSheetName);
    if (out.endsWith(u'\''))
        out[out.size() - 1] = u'_';
    return out;
}

} // namespace

QStringList ClassSheetNames(const QStringList& classNames)
{
    // Names are compared case-folded, and the two fixed sheets are entered first, so a class that
    // bears one of their names gets a suffix.
    QSet<QString> taken{WholeListSheetName().toCaseFolded(), EvaluationSheetName().toCaseFolded()};
    QStringList out;
    for (const QString& name : classNames) {
        QString base = SheetNameBase(name);
        if (base.isEmpty())
            base = QStringLiteral("班级");
        QString candidate = base;
        // Classes "A/1" and "A?1" both have the base "A_1"; the first keeps it and the second
        // becomes "A_1(2)".
        for (int n = 2; taken.contains(candidate.toCaseFolded()); ++n) {
            const QString suffix = QStringLiteral("(%1)").arg(n);
            // The suffix is added to the base, not to the last candidate, so suffixes don't pile
            // up. "(2)" takes 3 units and leaves at most 28 for the base.
            candidate = CutTo(base, kMaxSheetName - suffix.size()) + suffix;
        }
        taken.insert(candidate.toCaseFolded());
        out.append(candidate);
    }
    return out;
}

TExporter::TExporter(const TInst& inst, const TExportOptions& options) : FInst(inst), FOptions(options)
{
    const int banCount = inst.Bans().Count();
    QStringList banNames;
    for (int c = 0; c < banCount; ++c)
        banNames.append(inst.Bans()[c]->Name());
    const QStringList sheetNames = ClassSheetNames(banNames);
    // With 3 classes there are 5 sheets: 0 is the whole list, 1 to 3 are the classes and 4 is the
    // evaluation. The writers below rely on the same indexes.
    FBook.Sheets.resize(banCount + 2);
    FBook.Sheets[0].Name = WholeListSheetName();
    for (int c = 0; c < banCount; ++c)
        FBook.Sheets[c + 1].Name = sheetNames[c];
    FBook.Sheets[banCount + 1].Name = EvaluationSheetName();

    FEXP全体名单 = std::make_unique<TEXP全体名单>(inst, &FBook.Sheets[0]);
    for (int c = 0; c < banCount; ++c)
        FEXP按班名单s.push_back(std::make_unique<TEXP按班名单>(inst, inst.Bans()[c], &FBook.Sheets[c + 1]));
    FEXP分班结果评估 = std::make_unique<TEXP分班结果评估>(inst, &FBook.Sheets[banCount + 1], FOptions);
}

// Defined here because the header only forward-declares the writer classes, and unique_ptr needs
// the complete types to delete them.
TExporter::~TExporter() = default;

void TExporter::BuildSheets()
{
    // Parts are students: the whole list, the class lists, then writing them (SaveToFile);
    // the evaluation sheet counts one.
    TProgress* const progress = FOptions.Progress;
    const std::int64_t nos = FInst.Students().GetNOS();
    ProgressTitle(progress, QStringLiteral("正在导出分班结果..."));
    ProgressReset(progress, 3 * nos + 1);
    const QString& brief = FInst.TaskBrief();
    FEXP全体名单->doCells();
    FEXP全体名单->SHEET->Page = ListPageSetup(brief, FEXP全体名单->SHEET->Name, static_cast<int>(nos));
    ProgressStep(progress, nos);
    for (std::size_t c = 0; c < FEXP按班名单s.size(); ++c) {
        FEXP按班名单s[c]->doCells();
        const TBan* ban = FInst.Bans()[static_cast<int>(c)];
        FEXP按班名单s[c]->SHEET->Page = ListPageSetup(brief, ban->Name(), ban->NOS());
        ProgressStep(progress, ban->NOS());
    }
    FEXP分班结果评估->doCells();
    FEXP分班结果评估->SHEET->Page = EvaluationPageSetup(brief, FEXP分班结果评估->LastRow());
    ProgressStep(progress, 1);
}

bool TExporter::SaveToFile(const QString& path, QString* error) const
{
    const bool ok =
        IsXlsxFileName(path) ? sheetio::WriteXlsx(FBook, path, error) : sheetio::WriteXls(FBook, path, error);
    // The last parts are reported only on success, so a failed save leaves the progress short of
    // its total.
    if (ok)
        ProgressStep(FOptions.Progress, FInst.Students().GetNOS());
    return ok;
}

QString ExportFileName(const QString& chosen)
{
    // The extension with its dot: "年级xls" is a name that happens to end in those letters.
    if (chosen.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive) || IsXlsxFileName(chosen))
        return chosen;
    // Something that exists and is no regular file (a device such as /dev/full, a pipe, a folder)
    // keeps its name, so that the write is refused as such instead of going to a new file beside it.
    const QFileInfo info(chosen);
    if (info.exists() && !info.isFile())
        return chosen;
    return chosen + QStringLiteral(".xls");
}

bool IsXlsxFileName(const QString& name)
{
    return name.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
}

namespace {
// Returns false in every case, so a caller can report and leave in one statement; error may be
// null.
bool Fail(const QString& text, bool dialogIfNotOk, QString* error)
{
    if (error)
        *error = text;
    if (dialogIfNotOk)
        ShowWarning(text);
    return false;
}
} // namespace

bool TryExportInstResult(const TInst& inst, const QString& fileName, const TExportOptions& options,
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
        // A failed save falls through to the shared Fail below, with the writer's message in
        // reason.
        if (exporter.SaveToFile(path, &reason))
            return true;
    } catch (const EZebError& e) {
        reason = QStringLiteral("内部错误：%1").arg(e.Message());
    } catch (const std::exception& e) {
        reason = QStringLiteral("内部错误：%1").arg(QString::fromUtf8(e.what()));
    }
    return Fail(QStringLiteral("分班结果导出失败！%1").arg(reason), dialogIfNotOk, error);
}
