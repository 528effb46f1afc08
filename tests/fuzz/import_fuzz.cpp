// Feeds arbitrary bytes through the whole import: the workbook reader (by content: text, .xlsx
// or .xls), every worksheet into a student table and on to a task, with the built-in rule book
// and the default preferences, check book and readings. Each step must answer with a task or an
// explained refusal, within the readers' limits of memory and time.
#include "core/division/ckbook.h"
#include "core/division/userprefs.h"
#include "core/import/fnmrulebook.h"
#include "core/import/taskbuilder.h"
#include "core/import/thefnmrulebook.h"
#include "core/pronunciation/ziyinmanager.h"
#include "sheetio/workbookreader.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

struct Context
{
    std::unique_ptr<TFNMRuleBook> Rules;
    TUserPrefs Prefs;
    TCKBook CKBook = TCKBook::Defaults();
    T字音Manager Readings; // the usual readings without a database
};

Context* TheContext = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The rule book's seed script is a resource of the storage library.
    static QCoreApplication app(*argc, *argv);
    TheContext = new Context;
    TheContext->Rules = DefaultFNMRuleBook();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    // Named .csv: workbooks are still recognised by their content, so one name reaches all readers.
    const std::optional<sheetio::Workbook> book =
        sheetio::ReadWorkbookData(bytes, QStringLiteral("x.csv"), &error);
    if (!book) {
        if (error.isEmpty())
            __builtin_trap(); // a failure must always be explained
        return 0;
    }
    for (const sheetio::Sheet& sheet : book->Sheets) {
        TTaskBuildRequest request;
        request.Sheet = sheet;
        request.SourceFileName = QStringLiteral("x.csv");
        request.ClassNames = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
        request.InputDigest = book->SourceSha256;
        request.Readings = &TheContext->Readings;
        const TTaskBuildResult built =
            BuildTask(request, TheContext->CKBook, TheContext->Prefs, *TheContext->Rules);
        if (!built.Inst && built.Error.isEmpty() && built.Findings.isEmpty())
            __builtin_trap();
    }
    return 0;
}
