#pragma once

// The sample grade shipped with ZebClient (examples/grade.xls) as a task, for the programs that
// picture a real task: built as an import builds it, into its eight preset classes 1 … 8. A program
// that includes this defines ZEB_EXAMPLES as the examples folder.

#include "gui/results/resultviewfactory.h"
#include "gui/shell/instdocument.h"
#include "gui/shell/insttab.h"
#include "support/nulldialogs.h"

#include "core/division/inst.h"
#include "core/import/fnmrulebook.h"
#include "core/import/taskbuilder.h"
#include "core/import/thefnmrulebook.h"
#include "core/pronunciation/ziyinmanager.h"
#include "sheetio/workbook.h"
#include "core/taskfile/taskfile.h"

#include <QSize>
#include <QString>
#include <QTabWidget>

#include <memory>
#include <optional>

namespace testsupport {

// The task of the sample grade, not divided; null when the workbook cannot be read or the build
// fails, with the reason in error (and a failed table check's findings after it, a line each).
// With sameSound, its same-sounding names become dispersion groups (the user's default).
inline std::unique_ptr<TInst> SampleTask(QString* error, bool sameSound = false)
{
    const QString path = QStringLiteral(ZEB_EXAMPLES "/grade.xls");
    const std::optional<sheetio::Workbook> book = sheetio::ReadWorkbook(path, error);
    if (!book)
        return nullptr;
    auto rules = DefaultFNMRuleBook();
    auto readings = Default字音Manager();
    TTaskBuildRequest request;
    request.Sheet = book->Sheets.first();
    request.SourceFileName = path;
    request.InputDigest = book->SourceSha256;
    // The sample's preset classes are named 1 … 8.
    for (int i = 1; i <= 8; ++i)
        request.ClassNames << QString::number(i);
    request.Readings = readings.get();
    request.XingmingYinEnabled = sameSound;
    TTaskBuildResult built = BuildTask(request, TCKBook::Defaults(), TUserPrefs(), *rules);
    if (!built.Inst && error)
        *error = built.Error + u'\n' + built.Findings.join(u'\n');
    return std::move(built.Inst);
}

// Divides the sample task of doc the same way every time: seed 1, the trip limit of its preferences.
// Views over doc that exist already are told, as after a division by the user.
inline bool DivideSampleTask(TInstDocument& doc, QString* error)
{
    doc.SetNextRunSeed(1);
    return doc.Divide(doc.Inst().Prefs().TripLimit(), nullptr, error);
}

// The sample task divided by DivideSampleTask, as the bytes of a task file that keep the seed;
// empty, with the reason in error, when it cannot be built or divided. A program that wants many
// divided samples divides once and decodes a copy (DecodeTaskFile) for each: the same task, the
// same placement and figures.
inline QByteArray DividedSampleTaskFile(QString* error)
{
    std::unique_ptr<TInst> inst = SampleTask(error);
    if (!inst)
        return {};
    TInstDocument doc(inst.get());
    if (!DivideSampleTask(doc, error))
        return {};
    TTaskFileExtras extras;
    extras.RunSeed = doc.LastRunSeed();
    return EncodeTaskFile(*inst, extras);
}

// A document over a copy decoded from DividedSampleTaskFile() as DivideSampleTask leaves one: the
// division's seed known, no hand exchanges, changed (never saved). Views and the autosave over doc
// are told of the change.
inline void MarkAsJustDivided(TInstDocument& doc, const TTaskFileExtras& extras)
{
    doc.RestoreHistory({}, extras.RunSeed);
    doc.MarkChanged();
}

// The sample task in a task tab with the real result views, divided: Pg holds the tab below its
// pages as the main window does, at the given size, and is shown before the division, so that the
// views are told of it as after a division by the user.
struct TSampleTaskTab
{
    TSampleTaskTab() { Pg.setTabPosition(QTabWidget::South); }
    ~TSampleTaskTab() { delete Tab; }

    // False with the reason in error when the task cannot be built or divided.
    bool Open(QSize size, QString* error)
    {
        Inst = SampleTask(error);
        if (!Inst)
            return false;
        Pg.resize(size);
        Tab = new TInstTab(std::make_unique<TInstDocument>(Inst.get()), Dialogs, Views, &Pg);
        Pg.show();
        return DivideSampleTask(*Tab->Document(), error);
    }

    std::unique_ptr<TInst> Inst;
    TNullDialogFactory Dialogs;
    TResultViewFactory Views;
    QTabWidget Pg;
    TInstTab* Tab = nullptr; // a page of Pg
};

} // namespace testsupport
