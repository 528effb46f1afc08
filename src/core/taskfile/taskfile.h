#pragma once

#include "common/randomsource.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TInst;

// A task file (".zebtask") holds one whole task, so that a division can be saved, reopened the
// next day and recovered after a crash. It is CBOR: a map with the format number and the
// version of the program that wrote it, then the task.
//
// The format number this program writes; a file with a greater one is refused with a message
// naming both versions.
inline constexpr int kTaskFileFormat = 1;
inline constexpr char kTaskFileSuffix[] = ".zebtask";

// What a task file holds beside the task itself.
struct TTaskFileExtras
{
    // The hand exchanges made since the last division, oldest first, as (SN1 of the student
    // moved, SN1 of his partner); the desktop program rebuilds its undo history from them.
    std::vector<std::pair<int, int>> HandExchanges;
    // The seed of the last division; none for a task not divided.
    std::optional<TRandomSource::TRunSeed> RunSeed;
    // The code of the user the task is registered to (the task's own ID is TInst::ID()).
    QString UserCode;
    // The warnings about the input that the task was built with (TTaskBuildResult::Warnings), so
    // that a report written from the reopened task says what the first one said.
    QStringList InputWarnings;
    // Filled on reading: the format number and program version that wrote the file.
    int WriterFormat = 0;
    QString WriterVersion;
};

// The program version recorded as the writer of the files this process saves, and named when a
// file from a newer format is refused. The core does not know it: the executables set it at start
// (ZEB_VERSION); empty until then.
void SetTaskFileProgramVersion(const QString& version);

// The task and its extras as the bytes of a task file.
QByteArray EncodeTaskFile(const TInst& inst, const TTaskFileExtras& extras);
// A new task from the bytes of a task file; null with *error (Chinese, the reason) when the bytes
// are not a whole, sound task file of a format this program reads. Nothing is trusted: counts,
// lengths, nesting and references are checked against limits before anything is allocated.
std::unique_ptr<TInst> DecodeTaskFile(QByteArrayView bytes, TTaskFileExtras* extras, QString* error);

// Writes the file through QSaveFile: on any failure the file that was there stays whole and
// *error names the file and the reason.
bool SaveTaskFile(const QString& path, const TInst& inst, const TTaskFileExtras& extras, QString* error);
// Reads a task file; null with *error naming the file and the reason.
std::unique_ptr<TInst> LoadTaskFile(const QString& path, TTaskFileExtras* extras, QString* error);
