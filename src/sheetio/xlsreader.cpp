#include "sheetio/xlsreader.h"

#include "sheetio/numbertext.h"
#include "sheetio/readerror.h"
#include "sheetio/readlimits.h"
#include "sheetio/sheetbuilder.h"
#include "sheetio/xlsolestream.h"
#include "sheetio/xlsrecords.h"

#include <cstring>

namespace sheetio {

namespace {

struct SheetEntry
{
    QString Name;
    qint64 Offset = 0; // of the sheet's BOF record in the workbook stream
};

class XlsReading
{
public:
    XlsReading(const QString& fileName, QString* error) : FFileName(fileName), FError(error) {}

    std::optional<Workbook> Run(const QByteArray& bytes)
    {
        switch (ReadWorkbookStream(bytes, &FStream)) {
        case OleStreamResult::Ok:
            break;
        case OleStreamResult::Corrupt:
            return Failed(ReadProblem::Corrupt);
        case OleStreamResult::Encrypted:
            return Failed(ReadProblem::Encrypted);
        case OleStreamResult::OldFormat:
            return Failed(ReadProblem::OldFormat);
        case OleStreamResult::TooLarge:
            return Failed(ReadProblem::TooLarge);
        }
        return RunStream();
    }

    std::optional<Workbook> RunStream(const QByteArray& stream)
    {
        FStream = stream;
        return RunStream();
    }

private:
    std::optional<Workbook> RunStream()
    {
        if (std::optional<ReadProblem> problem = ReadGlobals())
            return Failed(*problem);
        Workbook book;
        // Lives outside the loop so that its value carries over from one sheet's builder to the
        // next.
        std::int64_t usedSlots = 0;
        for (const SheetEntry& entry : std::as_const(FSheets)) {
            SheetBuilder builder(entry.Name, &usedSlots);
            // A problem in one sheet drops the sheets already read as well: the caller gets the
            // whole workbook or nullopt.
            if (std::optional<ReadProblem> problem = ReadSheet(entry.Offset, &builder))
                return Failed(*problem);
            book.Sheets.append(builder.Take());
        }
        if (book.Sheets.isEmpty())
            return Failed(ReadProblem::Corrupt); // a workbook always has a worksheet
        return book;
    }

    std::optional<Workbook> Failed(ReadProblem problem)
    {
        Fail(FError, problem, FFileName);
        return std::nullopt;
    }

    // The first record of a substream: BOF of BIFF8, or the workbook is of an older kind.
    std::optional<ReadProblem> CheckBof(BiffRecordReader& reader)
    {
        BiffRecord record;
        if (reader.Next(&record) != BiffRecordReader::Status::Ok)
            return ReadProblem::Corrupt;
        // The version is read before the type is looked at, so a first record shorter than two
        // bytes is Corrupt whatever its type.
        BiffCursor cursor(record);
        const quint16 version = cursor.U16();
        if (cursor.Failed())
            return ReadProblem::Corrupt;
        if (record.Type == 0x0009 || record.Type == 0x0209 || record.Type == 0x0409)
            return ReadProblem::OldFormat; // BOF of Excel 2, 3 and 4
        if (record.Type != biff::kBof)
            return ReadProblem::Corrupt;
        // The type was right but the version decides: type 0x0809 with version 0x0500 ends here as
        // OldFormat.
        if (version != biff::kBiff8)
            return ReadProblem::OldFormat;
        return std::nullopt;
    }

    // Counts the bytes walked over all substreams: sheets that share an offset cannot make the
    // reader walk the stream again and again.
    bool Charge(const BiffRecord& record)
    {
        // Four header bytes for each part plus the data: a record of 8224 bytes with one CONTINUE
        // of 100 costs 4 * 2 + 8324 = 8332. A total equal to the limit still passes.
        FWalked += 4 * record.Parts.size() + record.Size();
        return FWalked <= kMaxUnpackedBytes;
    }

    std::optional<ReadProblem> ReadGlobals()
    {
        BiffRecordReader reader(FStream, 0);
        if (std::optional<ReadProblem> problem = CheckBof(reader))
            return problem;
        BiffRecord record;
        for (;;) {
            const BiffRecordReader::Status status = reader.Next(&record);
            if (status != BiffRecordReader::Status::Ok)
                return ReadProblem::Corrupt; // the globals end with EOF, never with the stream
            if (!Charge(record))
                return ReadProblem::TooLarge;
            BiffCursor cursor(record);
            switch (record.Type) {
            case biff::kEof:
                return std::nullopt;
            case biff::kFilePass:
                // What follows FILEPASS is encrypted, so reading stops before any of it is taken
                // for strings or offsets.
                return ReadProblem::Encrypted;
            case biff::kCodePage:
                // Affects the strings decoded from here on. If the record is too short, U16 gives
                // 0, which SetCodePage treats as Latin-1.
                FBytes.SetCodePage(cursor.U16());
                break;
            case biff::kBoundSheet: {
                SheetEntry entry;
                entry.Offset = cursor.U32();
                cursor.U8(); // visibility: hidden worksheets are listed too
                const quint8 kind = cursor.U8();
                entry.Name = cursor.UnicodeString(true, FBytes);
                // One check covers all four reads. It comes before the kind is looked at, so a
                // truncated chart entry fails the workbook too.
                if (cursor.Failed())
                    return ReadProblem::Corrupt;
                if (kind == 0) // worksheet (or dialog sheet); not macro, chart or module
                    FSheets.append(entry);
                // Tested after the append, so exactly kMaxSheets worksheets are accepted.
                if (FSheets.size() > kMaxSheets)
                    return ReadProblem::TooLarge;
                break;
            }
            case biff::kSst:
                if (std::optional<ReadProblem> problem = ReadSharedStrings(record))
                    return problem;
                break;
            default:
                break;
            }
        }
    }

    std::optional<ReadProblem> ReadSharedStrings(const BiffRecord& record)
    {
        BiffCursor cursor(record);
        cursor.U32(); // references in the workbook
        const quint32 unique = cursor.U32();
        if (cursor.Failed())
            return ReadProblem::Corrupt;
        // The counts are claims: strings are taken as long as the data bears them, never reserved.
        FShared.clear();
        // Data that ends early is no error: a claim of 10 strings with bytes for 3 gives a table
        // of 3. A cell that points past the table is caught in ReadSheet.
        for (quint32 i = 0; i < unique && !cursor.AtEnd(); ++i) {
            if (FShared.size() >= kMaxSharedStrings)
                return ReadProblem::TooLarge;
            QString text = cursor.RichExtendedString(FBytes);
            if (cursor.Failed())
                return ReadProblem::Corrupt;
            FShared.append(WithoutSpaces(text));
        }
        return std::nullopt;
    }

    // A formula whose text result is to follow in a STRING record (Row -1: none pending).
    struct PendingText
    {
        int Row = -1;
        int Col = -1;
    };

    std::optional<ReadProblem> ReadSheet(qint64 offset, SheetBuilder* builder)
    {
        if (offset < 0 || offset >= FStream.size())
            return ReadProblem::Corrupt;
        BiffRecordReader reader(FStream, offset);
        if (std::optional<ReadProblem> problem = CheckBof(reader))
            return problem;
        int depth = 1; // embedded charts bring BOF…EOF substreams of their own
        PendingText pending;
        BiffRecord record;
        for (;;) {
            const BiffRecordReader::Status status = reader.Next(&record);
            if (status != BiffRecordReader::Status::Ok)
                return ReadProblem::Corrupt; // truncated: no EOF
            if (!Charge(record))
                return ReadProblem::TooLarge;
            if (record.Type == biff::kBof) {
                ++depth;
                continue;
            }
            if (record.Type == biff::kEof) {
                if (--depth == 0)
                    return DropPendingText(pending, builder);
                continue;
            }
            if (depth > 1)
                continue;
            if (std::optional<ReadProblem> problem = ReadSheetRecord(record, builder, pending))
                return problem;
        }
    }

    // A formula whose text was to follow in a STRING record gets none when a cell comes first.
    static std::optional<ReadProblem> DropPendingText(PendingText& pending, SheetBuilder* builder)
    {
        if (pending.Row < 0)
            return std::nullopt;
        const int r = pending.Row;
        pending.Row = -1;
        if (!builder->AddIssue(r, pending.Col, CellIssueKind::Unreadable))
            return ReadProblem::TooLarge;
        return std::nullopt;
    }

    // One record of a worksheet's own substream: a cell goes to the builder; a record that
    // holds no cell keeps a pending formula text for the STRING record that may follow.
    std::optional<ReadProblem> ReadSheetRecord(const BiffRecord& record, SheetBuilder* builder,
                                               PendingText& pending)
    {
        BiffCursor cursor(record);
        QString text;
        int row = -1;
        int col = -1;
        auto cellStart = [&] {
            row = cursor.U16();
            col = cursor.U16();
            cursor.U16(); // format
        };
        auto put = [&](int r, int c, const QString& t) -> std::optional<ReadProblem> {
            if (cursor.Failed())
                return ReadProblem::Corrupt;
            if (c >= kMaxCols)
                return ReadProblem::Corrupt;
            if (!builder->SetCell(r, c, t))
                return ReadProblem::TooLarge;
            return std::nullopt;
        };
        switch (record.Type) {
        case biff::kLabelSst: {
            cellStart();
            const quint32 index = cursor.U32();
            if (!cursor.Failed() && index >= static_cast<quint32>(FShared.size()))
                return ReadProblem::Corrupt;
            if (auto p = put(row, col, cursor.Failed() ? QString() : FShared.at(index)))
                return p;
            break;
        }
        case biff::kLabel:
        case biff::kRString:
            cellStart();
            text = cursor.UnicodeString(false, FBytes);
            if (auto p = put(row, col, text))
                return p;
            break;
        case biff::kNumber:
            cellStart();
            text = NumberText(cursor.F64());
            if (auto p = put(row, col, text))
                return p;
            break;
        case biff::kRk:
            cellStart();
            text = NumberText(RkValue(cursor.U32()));
            if (auto p = put(row, col, text))
                return p;
            break;
        case biff::kMulRk: {
            row = cursor.U16();
            col = cursor.U16();
            // (format, RK) pairs, then the last column.
            const qint64 pairs = (record.Parts.value(0).size() - 6) / 6;
            for (qint64 i = 0; i < pairs; ++i) {
                cursor.U16();
                text = NumberText(RkValue(cursor.U32()));
                if (auto p = put(row, col + static_cast<int>(i), text))
                    return p;
            }
            break;
        }
        case biff::kBoolErr: {
            cellStart();
            const quint8 value = cursor.U8();
            const quint8 isError = cursor.U8();
            text = isError ? ErrorText(value) : (value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
            if (auto p = put(row, col, text))
                return p;
            break;
        }
        case biff::kFormula:
        case biff::kFormula3:
        case biff::kFormula4: {
            if (auto p = DropPendingText(pending, builder))
                return p;
            cellStart();
            const FormulaValue result = FormulaResult(cursor);
            if (cursor.Failed())
                return ReadProblem::Corrupt;
            if (result.Kind == FormulaKind::Text) {
                pending = {row, col}; // the text comes in the STRING record that follows
            } else if (result.Kind == FormulaKind::NoResult) {
                if (auto p = put(row, col, QString()))
                    return p;
                if (!builder->AddIssue(row, col, CellIssueKind::FormulaWithoutResult))
                    return ReadProblem::TooLarge;
            } else if (auto p = put(row, col, result.Value)) {
                return p;
            }
            return std::nullopt;
        }
        case biff::kString:
        case biff::kStringB2:
            if (pending.Row >= 0) {
                text = cursor.UnicodeString(false, FBytes);
                if (cursor.Failed())
                    return std::nullopt; // a damaged text: the cell is named as unreadable below
                if (auto p = put(pending.Row, pending.Col, text))
                    return p;
                pending.Row = -1;
            }
            return std::nullopt;
        default:
            if (record.Type >= biff::kFirstCellB2 && record.Type <= biff::kLastCellB2) {
                // A cell of Excel 2 in a BIFF8 sheet: its place is known, its value not.
                row = cursor.U16();
                col = cursor.U16();
                if (cursor.Failed())
                    return ReadProblem::Corrupt;
                if (!builder->AddIssue(row, col, CellIssueKind::Unreadable))
                    return ReadProblem::TooLarge;
                break;
            }
            return std::nullopt; // formats, shared formulas and the like keep a pending formula text
        }
        return DropPendingText(pending, builder);
    }

    enum class FormulaKind { Value, Text, NoResult };
    struct FormulaValue
    {
        FormulaKind Kind = FormulaKind::Value;
        QString Value; // for FormulaKind::Value
    };

    // The cached result of a FORMULA record (the cursor past the cell's row, column and format):
    // a value; Text when it is text that follows in a STRING record; NoResult for the 0 that
    // writers store with the calculate-on-load flag when they were given no result (Excel itself
    // never sets that flag, and stores the result it calculated).
    FormulaValue FormulaResult(BiffCursor& cursor)
    {
        quint8 b[8];
        for (quint8& x : b)
            x = cursor.U8();
        const quint16 flags = cursor.U16();
        if (cursor.Failed())
            return {};
        if (b[6] == 0xFF && b[7] == 0xFF) {
            switch (b[0]) {
            case 0:
                return {FormulaKind::Text, QString()};
            case 1:
                return {FormulaKind::Value, b[2] ? QStringLiteral("TRUE") : QStringLiteral("FALSE")};
            case 2:
                return {FormulaKind::Value, ErrorText(b[2])};
            default:
                return {FormulaKind::Value, QString()}; // empty text
            }
        }
        quint64 bits = 0;
        for (int i = 7; i >= 0; --i)
            bits = (bits << 8) | b[i];
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        constexpr quint16 kCalcOnLoad = 0x0002;
        if (value == 0 && (flags & kCalcOnLoad))
            return {FormulaKind::NoResult, QString()};
        return {FormulaKind::Value, NumberText(value)};
    }

    QString FFileName;
    QString* FError;
    // Must not change while records are being read, because their parts are views into it.
    QByteArray FStream;
    ByteCharDecoder FBytes;
    QStringList FShared;
    QList<SheetEntry> FSheets;
    qint64 FWalked = 0;
};

} // namespace

std::optional<Workbook> ReadXls(const QByteArray& bytes, const QString& fileName, QString* error)
{
    return XlsReading(fileName, error).Run(bytes);
}

std::optional<Workbook> ReadXlsStream(const QByteArray& stream, const QString& fileName, QString* error)
{
    return XlsReading(fileName, error).RunStream(stream);
}

} // namespace sheetio
