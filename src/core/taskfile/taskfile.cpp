/*
 * Moves whole tasks between memory, CBOR bytes and files. Saving encodes everything first and then
 * writes; loading gathers the bytes under a size limit and passes them to Decode, which reads the
 * tree, judges the format, builds the task and then reads the extras with the help of the built
 * students. Rebuilding with another roster takes the same encode, read and build route without a
 * file. The program version is process-wide state and has to be set before encoding for the bytes
 * to carry it.
 */
#include "core/taskfile/taskfile.h"

#include "core/common/zeberror.h"
#include "core/division/evbook.h"
#include "core/division/inst.h"
#include "sheetio/booksave.h"
#include "core/taskfile/cbortree.h"
#include "core/taskfile/taskfileinternal.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <new>

using namespace taskfile;

QString& taskfile::ProgramVersion()
{
    // Returned by reference, so the setter below writes straight into this one string.
    static QString version;
    return version;
}

namespace {

// Stops the reading at the format number when it is newer than this program's.
class TFormatWatcher : public TCborTopKeyWatcher
{
public:
    // Works entry by entry and depends on the order EncodeTaskFile writes: magic, writer, format.
    // If format came before magic, the reading would go on to the end, and Decode would make the
    // same comparison afterwards.
    bool Stop(const QString& key, const TCborNode& value) override
    {
        if (key == QLatin1String("magic"))
            Magic = value.Kind == TCborNode::Text && value.TextValue == kMagic;
        else if (key == QLatin1String("writer") && value.Kind == TCborNode::Text)
            Writer = value.TextValue;
        else if (key == QLatin1String("format") && value.Kind == TCborNode::Int) {
            Format = value.IntValue;
            // With kTaskFileFormat at 2, a format of 3 stops here, before the task is read.
            return Magic && Format > kTaskFileFormat;
        }
        return false;
    }
    bool Magic = false;
    qint64 Format = 0;
    QString Writer;
};

QString VersionText(const QString& version)
{
    return version.isEmpty() ? QStringLiteral("未知版本") : version;
}

std::unique_ptr<TInst> Decode(QByteArrayView bytes, TTaskFileExtras* extras, QString* error)
{
    auto fail = [&](const QString& why) -> std::unique_ptr<TInst> {
        if (error)
            *error = why;
        return nullptr;
    };
    const QString notATask = QStringLiteral("不是ZebClient分班任务文件");
    if (bytes.size() > kMaxFileBytes)
        return fail(QStringLiteral("文件过大，超出了可读取的范围"));
    TCborNode root;
    TFormatWatcher watcher;
    const TCborReadProblem problem = ReadCborTree(bytes, TCborLimits(), root, &watcher);
    // Must come before the tests of problem and root: a stopped reading reports None and leaves a
    // root without its task, which would otherwise be called damaged.
    if (watcher.Magic && watcher.Format > kTaskFileFormat)
        return fail(QStringLiteral("此任务文件由较新版本的ZebClient（%1，任务文件格式%2）保存，"
                                   "本程序（%3，任务文件格式%4）无法打开，请升级ZebClient后再打开")
                        .arg(VersionText(watcher.Writer))
                        .arg(watcher.Format)
                        .arg(VersionText(ProgramVersion()))
                        .arg(kTaskFileFormat));
    // Whatever comes after a good start is damage; a file that does not start as one is something else.
    if (problem == TCborReadProblem::Truncated && watcher.Magic)
        return fail(QStringLiteral("文件不完整（可能在保存或复制时被截断），无法作为分班任务打开"));
    if (problem == TCborReadProblem::TooLarge && watcher.Magic)
        return fail(QStringLiteral("文件内容超出了可读取的范围，无法作为分班任务打开"));
    if (problem != TCborReadProblem::None)
        return fail(watcher.Magic ? QStringLiteral("文件已损坏，无法作为分班任务打开") : notATask);
    // Catches well-formed CBOR that is something else, such as a single number or a map without
    // the right magic.
    if (root.Kind != TCborNode::Map || !watcher.Magic)
        return fail(notATask);
    // Format stays 0 when the entry is absent or not an integer, so both cases end here along with
    // zero and negative numbers.
    if (watcher.Format < 1)
        return fail(QStringLiteral("文件已损坏（没有有效的任务文件格式号），无法作为分班任务打开"));

    TDecoder d;
    const TCborNode& task = d.Map(root, "task", QStringLiteral("任务"));
    const TCborNode& extraNode = d.Map(root, "extras", QStringLiteral("附加信息"));
    // The decoder keeps failures in itself instead of returning them, so it is asked before either
    // node is used.
    if (!d.Ok())
        return fail(d.Error);
    std::unique_ptr<TInst> inst;
    try {
        inst = BuildTask(d, task);
    } catch (const std::bad_alloc&) {
        return fail(QStringLiteral("内存不足，无法打开任务"));
    } catch (const EZebError&) {
        // The core refused a combination the checks above let through: still a damaged file.
        d.Fail(QStringLiteral("任务"));
        inst.reset();
    } catch (const std::exception&) {
        d.Fail(QStringLiteral("任务"));
        inst.reset();
    }
    if (!inst || !d.Ok())
        return fail(d.Error.isEmpty() ? DamagedText(QStringLiteral("任务")) : d.Error);
    TTaskFileExtras read;
    // Passes the last student's SN1, not the number of students, since serial numbers may skip:
    // for 1, 2 and 5 it is 5, not 3. A task without students gives 0.
    ReadExtras(d, extraNode, inst->Students().empty() ? 0 : inst->Students().back()->SN1(), read);
    if (!d.Ok())
        return fail(d.Error);
    read.WriterFormat = static_cast<int>(watcher.Format);
    read.WriterVersion = watcher.Writer;
    // The caller's extras are replaced only now, so a failed decoding leaves them as they were.
    if (extras)
        *extras = std::move(read);
    return inst;
}

QString FileError(const QString& path, const QString& why)
{
    return QStringLiteral("无法打开任务文件“%1”：%2").arg(QFileInfo(path).fileName(), why);
}

} // namespace

void SetTaskFileProgramVersion(const QString& version)
{
    ProgramVersion() = version;
}

QByteArray EncodeTaskFile(const TInst& inst, const TTaskFileExtras& extras)
{
    QByteArray out;
    TWriter w(&out);
    // The 5 is the number of entries written below and must change with them.
    w.W.startMap(5);
    // The format number comes before the task, so a newer file is recognised before its contents.
    w.Text("magic", kMagic);
    w.Text("writer", ProgramVersion());
    // Picks the lowest format that can hold the content. A task with hand exchanges but no skipped
    // numbers and no roster changes is still written as 1; a single roster change makes it 2.
    w.Int("format", SN1sSkip(inst) || !extras.RosterChanges.empty() ? kTaskFileFormat : kTaskFileFormatPlain);
    w.Key("task");
    WriteTask(w, inst);
    w.Key("extras");
    WriteExtras(w, extras);
    w.W.endMap();
    return out;
}

std::unique_ptr<TInst> DecodeTaskFile(QByteArrayView bytes, TTaskFileExtras* extras, QString* error)
{
    return Decode(bytes, extras, error);
}

bool SaveTaskFile(const QString& path, const TInst& inst, const TTaskFileExtras& extras, QString* error)
{
    const QByteArray bytes = EncodeTaskFile(inst, extras);
    QSaveFile file(path);
    // The order matters: commit() is reached only after a complete write. Until it succeeds the
    // bytes sit in a temporary file, which QSaveFile discards if commit() is never called.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error =
                QStringLiteral("无法保存任务文件“%1”：%2")
                    .arg(QFileInfo(path).fileName(), sheetio::WriteFailureReason(file, path, bytes.size()));
        return false;
    }
    return true;
}

std::unique_ptr<TInst> LoadTaskFile(const QString& path, TTaskFileExtras* extras, QString* error)
{
    auto fail = [&](const QString& why) -> std::unique_ptr<TInst> {
        if (error)
            *error = FileError(path, why);
        return nullptr;
    };
    const QFileInfo info(path);
    if (!info.exists())
        return fail(QStringLiteral("文件不存在，请检查文件名和所在的文件夹"));
    // A pipe would wait for a writer and a device never ends.
    if (!info.isFile())
        return fail(QStringLiteral("不是普通文件（而是设备、管道或文件夹）"));
    QFile file(path);
    // The checks above looked at the path; isSequential() asks the file actually opened, which may
    // have been swapped in between.
    if (!file.open(QIODevice::ReadOnly) || file.isSequential())
        return fail(QStringLiteral("文件无法打开，请检查文件是否存在、是否正被其他程序占用"));
    if (file.size() > kMaxFileBytes)
        return fail(QStringLiteral("文件过大，超出了可读取的范围"));
    // Never more than the limit, whatever the size said: the file may grow while it is read.
    QByteArray bytes;
    constexpr qint64 kChunk = 1024 * 1024;
    for (;;) {
        // Room for one byte beyond the limit tells a file of exactly kMaxFileBytes, whose next
        // read returns 0, from a longer one, which fills that byte and is refused on the next
        // round.
        const qint64 room = kMaxFileBytes + 1 - bytes.size();
        if (room <= 0)
            return fail(QStringLiteral("文件过大，超出了可读取的范围"));
        const qsizetype old = bytes.size();
        const qint64 want = std::min(kChunk, room);
        // Grown before the read to give it space, then cut back to what arrived. A short read is
        // not the end; only a read of 0 bytes is.
        bytes.resize(old + static_cast<qsizetype>(want));
        const qint64 got = file.read(bytes.data() + old, want);
        if (got < 0)
            return fail(QStringLiteral("文件无法读取"));
        bytes.resize(old + static_cast<qsizetype>(got));
        if (got == 0)
            break;
    }
    if (bytes.isEmpty())
        return fail(QStringLiteral("该文件是空文件"));
    QString why;
    // Uses its own string so that fail can put the file name in front of the reason.
    std::unique_ptr<TInst> inst = Decode(bytes, extras, &why);
    if (!inst)
        return fail(why);
    return inst;
}

QString TRosterChange::KindText() const
{
    switch (Kind) {
    case TKind::Add:
        return QStringLiteral("插班");
    case TKind::Remove:
        return QStringLiteral("转出");
    case TKind::Edit:
        return QStringLiteral("修改");
    case TKind::Move:
        return QStringLiteral("调整");
    case TKind::Exchange:
        return QStringLiteral("调换");
    }
    return QString();
}

namespace {
// A class as a sentence names it: "3班" for the class "3", "高一(3)班" as it is.
QString BanText(const QString& name)
{
    return name.endsWith(QStringLiteral("班")) ? name : name + QStringLiteral("班");
}
} // namespace

QString TRosterChange::Text() const
{
    QString text;
    // These locals hide the members of the same name, hence this->. Both are made for every kind;
    // an empty class becomes just "班", so a case must use only the classes its kind fills.
    const QString FromBan = BanText(this->FromBan);
    const QString ToBan = BanText(this->ToBan);
    switch (Kind) {
    case TKind::Add:
        // Name and class go in with a single arg call, so a "%3" inside the name is not taken for
        // the place of the class.
        text = QStringLiteral("第%1号%2 进入%3").arg(SN1).arg(Name, ToBan);
        break;
    case TKind::Remove:
        text = QStringLiteral("第%1号%2 离开%3").arg(SN1).arg(Name, FromBan);
        break;
    case TKind::Edit:
        text = QStringLiteral("第%1号%2（%3）%4").arg(SN1).arg(Name, FromBan, Detail);
        break;
    case TKind::Move:
        text = QStringLiteral("第%1号%2：%3→%4").arg(SN1).arg(Name, FromBan, ToBan);
        break;
    case TKind::Exchange:
        text = QStringLiteral("第%1号%2：%3→%4，与第%5号%6对调")
                   .arg(SN1)
                   .arg(Name, FromBan, ToBan)
                   .arg(PartnerSN1)
                   .arg(PartnerName);
        break;
    }
    // Added to every kind. Four decimals are fixed, so a change from -12.34561 to -12.34559 shows
    // as the same -12.3456 on both sides.
    return text +
           QStringLiteral("；评价 %1→%2")
               .arg(QString::number(EvaluationBefore, 'f', 4), QString::number(EvaluationAfter, 'f', 4));
}

std::unique_ptr<TInst> RebuildTaskWithRoster(const TInst& inst, const TRosterRebuild& roster, QString* error)
{
    // Only what EncodeTaskFile writes of the task reaches the new one, and the extras are left
    // empty here. Anything kept beside it must be copied by hand, as the input warnings are at the
    // end.
    TTaskFileExtras none;
    const QByteArray bytes = EncodeTaskFile(inst, none);
    TCborNode root;
    if (ReadCborTree(bytes, TCborLimits(), root, nullptr) != TCborReadProblem::None ||
        root.Kind != TCborNode::Map) {
        if (error)
            *error = QStringLiteral("任务无法重建");
        return nullptr;
    }
    TDecoder d;
    const TCborNode& task = d.Map(root, "task", QStringLiteral("任务"));
    std::unique_ptr<TInst> rebuilt;
    try {
        if (d.Ok())
            rebuilt = BuildTask(d, task, &roster);
        // Without a placement there is nothing to evaluate, so the figures and the evaluation are
        // left as BuildTask made them.
        if (rebuilt && d.Ok() && rebuilt->EVBook().HasPlacement()) {
            // Each item's derived figures from its counts, as reading a file sets them (the wish
            // rate follows only the moves that change it).
            for (const auto& item : rebuilt->EVBook().Items())
                item->SetFigures(item->Figures());
            rebuilt->EVBook().CalcEvaluation();
        }
    } catch (const std::bad_alloc&) {
        d.Error = QStringLiteral("内存不足");
        // The exception may come after the task was built, while its figures are being set.
        // Dropping it makes the test below return null instead of a half-calculated task.
        rebuilt.reset();
    } catch (const std::exception&) {
        d.Fail(QStringLiteral("学生"));
        rebuilt.reset();
    }
    if (!rebuilt || !d.Ok()) {
        if (error)
            *error = d.Error.isEmpty() ? QStringLiteral("任务无法重建") : d.Error;
        return nullptr;
    }
    // What the file keeps beside the task travels with the task in memory too.
    rebuilt->SetInputWarnings(inst.InputWarnings());
    return rebuilt;
}
