/*
 * Writes a workbook as a zip package of XML parts. WriteXlsx checks the document, Parts renders
 * each part in memory, Zip packs them, and only the finished bytes go to SaveBookBytes, so a
 * failure before that step never touches the target path. The sheets are rendered first because
 * each one adds to the styles and shared strings, which are printed after the last sheet. The
 * sheet at index i is number i + 1 in its file name, its sheetId and its rId, and this shared
 * numbering ties the workbook, its relationships and the content types together.
 */
#include "sheetio/xlsxbookwriter.h"

#include "sheetio/bookdoc.h"
#include "sheetio/bookdoccheck.h"
#include "sheetio/booksave.h"
#include "sheetio/xlsxbooksheet.h"
#include "sheetio/xlsxbookstyles.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QBuffer>
#include <QDateTime>
#include <QList>
#include <QXmlStreamWriter>

#include <utility>

namespace sheetio {

namespace {

const QString PackageRelNs = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
// A relationship type is this prefix plus a short name such as "styles". RelNs below lacks the
// closing slash because a namespace has to match exactly.
const QString DocRelType =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
const QString MainNs = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString RelNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString TypeBase = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.");

using Part = std::pair<QString, QByteArray>; // path inside the package, contents

// Index 0 gives xl/worksheets/sheet1.xml. There is no leading slash, since this is also the entry
// name in the zip; ContentTypes adds the slash where it needs one.
QString SheetPath(qsizetype i)
{
    return QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1);
}

// Gives the reader a content type for each part: the .rels parts get theirs through the extension,
// the others through an override by name. A kind of part added in Parts needs its own override
// here, or it would count as plain XML.
QByteArray ContentTypes(qsizetype sheetCount)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeStartElement(QStringLiteral("Types"));
    w.writeDefaultNamespace(QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types"));
    auto byDefault = [&](const QString& ext, const QString& type) {
        w.writeEmptyElement(QStringLiteral("Default"));
        w.writeAttribute(QStringLiteral("Extension"), ext);
        w.writeAttribute(QStringLiteral("ContentType"), type);
    };
    auto byPart = [&](const QString& part, const QString& type) {
        w.writeEmptyElement(QStringLiteral("Override"));
        w.writeAttribute(QStringLiteral("PartName"), u'/' + part);
        w.writeAttribute(QStringLiteral("ContentType"), type);
    };
    byDefault(QStringLiteral("rels"),
              QStringLiteral("application/vnd.openxmlformats-package.relationships+xml"));
    byDefault(QStringLiteral("xml"), QStringLiteral("application/xml"));
    byPart(QStringLiteral("xl/workbook.xml"), TypeBase + QStringLiteral("sheet.main+xml"));
    for (qsizetype i = 0; i < sheetCount; ++i)
        byPart(SheetPath(i), TypeBase + QStringLiteral("worksheet+xml"));
    byPart(QStringLiteral("xl/styles.xml"), TypeBase + QStringLiteral("styles+xml"));
    byPart(QStringLiteral("xl/sharedStrings.xml"), TypeBase + QStringLiteral("sharedStrings+xml"));
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// A relationships part; targets are (type name, target) pairs numbered rId1, rId2, …
QByteArray Relationships(const QList<std::pair<QString, QString>>& targets)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeStartElement(QStringLiteral("Relationships"));
    w.writeDefaultNamespace(PackageRelNs);
    // The id comes from the position in the list alone, so the order in which the caller fills
    // targets decides what each rId means.
    for (qsizetype i = 0; i < targets.size(); ++i) {
        w.writeEmptyElement(QStringLiteral("Relationship"));
        w.writeAttribute(QStringLiteral("Id"), QStringLiteral("rId%1").arg(i + 1));
        w.writeAttribute(QStringLiteral("Type"), DocRelType + targets[i].first);
        w.writeAttribute(QStringLiteral("Target"), targets[i].second);
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

QByteArray WorkbookXml(const BookDoc& doc)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeStartElement(QStringLiteral("workbook"));
    w.writeDefaultNamespace(MainNs);
    // Declares the prefix r, so that the id attribute of each sheet below comes out as r:id.
    w.writeNamespace(RelNs, QStringLiteral("r"));
    // The schema wants bookViews, sheets and definedNames in this order. The view names no active
    // tab, which means the first sheet, the same one that Parts renders as active.
    w.writeStartElement(QStringLiteral("bookViews"));
    w.writeEmptyElement(QStringLiteral("workbookView"));
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("sheets"));
    for (qsizetype i = 0; i < doc.Sheets.size(); ++i) {
        w.writeEmptyElement(QStringLiteral("sheet"));
        w.writeAttribute(QStringLiteral("name"), doc.Sheets[i].Name);
        w.writeAttribute(QStringLiteral("sheetId"), QString::number(i + 1));
        // Must agree with Parts, which puts the sheets at the head of the relationship list: sheet
        // index 2 is rId3 in both places.
        w.writeAttribute(RelNs, QStringLiteral("id"), QStringLiteral("rId%1").arg(i + 1));
    }
    w.writeEndElement();
    // Rows repeated on every printed page: the built-in name of each sheet that has them.
    bool anyTitles = false;
    for (qsizetype i = 0; i < doc.Sheets.size(); ++i) {
        const PageSetup& p = doc.Sheets[i].Page;
        // A negative first row means there are no title rows. The rows count from 0 here and from
        // 1 in the formula, so rows 0 to 1 become $1:$2.
        if (!p.Enabled || p.TitleRowFirst < 0)
            continue;
        // The container is opened at the first sheet that has title rows, so a workbook without
        // them gets no empty definedNames element.
        if (!anyTitles)
            w.writeStartElement(QStringLiteral("definedNames"));
        anyTitles = true;
        QString quoted = doc.Sheets[i].Name;
        // Inside a quoted sheet name an apostrophe is written twice: Q1's becomes 'Q1''s' in the
        // reference.
        quoted.replace(u'\'', QStringLiteral("''"));
        w.writeStartElement(QStringLiteral("definedName"));
        w.writeAttribute(QStringLiteral("name"), QStringLiteral("_xlnm.Print_Titles"));
        // Unlike sheetId, this is the position counted from 0. It limits the name to its sheet,
        // which lets several sheets have their own print titles.
        w.writeAttribute(QStringLiteral("localSheetId"), QString::number(i));
        w.writeCharacters(
            QStringLiteral("'%1'!$%2:$%3").arg(quoted).arg(p.TitleRowFirst + 1).arg(p.TitleRowLast + 1));
        w.writeEndElement();
    }
    if (anyTitles)
        w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

QList<Part> Parts(const BookDoc& doc)
{
    // One collector of each kind serves all sheets, because the indexes written into the cells
    // refer to tables of the whole workbook.
    XlsxBookStyles styles;
    XlsxSharedStrings strings;
    QList<Part> sheets;
    QList<std::pair<QString, QString>> bookRels;
    for (qsizetype i = 0; i < doc.Sheets.size(); ++i) {
        sheets.append({SheetPath(i), XlsxSheetXml(doc.Sheets[i], i == 0, styles, strings)});
        // The target is relative to the folder of workbook.xml, so it lacks the xl/ that SheetPath
        // puts in front.
        bookRels.append({QStringLiteral("worksheet"), QStringLiteral("worksheets/sheet%1.xml").arg(i + 1)});
    }
    // These follow the sheets so that the sheet ids start at rId1; with three sheets they become
    // rId4 and rId5.
    bookRels.append({QStringLiteral("styles"), QStringLiteral("styles.xml")});
    bookRels.append({QStringLiteral("sharedStrings"), QStringLiteral("sharedStrings.xml")});

    // Content types first, as Excel writes it.
    QList<Part> parts{
        {QStringLiteral("[Content_Types].xml"), ContentTypes(doc.Sheets.size())},
        {QStringLiteral("_rels/.rels"),
         Relationships({{QStringLiteral("officeDocument"), QStringLiteral("xl/workbook.xml")}})},
        {QStringLiteral("xl/workbook.xml"), WorkbookXml(doc)},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), Relationships(bookRels)},
    };
    parts += sheets;
    // Printed only now that every sheet has added its styles and strings; any earlier, cells would
    // refer to entries that are not in the tables.
    parts.append({QStringLiteral("xl/styles.xml"), styles.Xml()});
    parts.append({QStringLiteral("xl/sharedStrings.xml"), strings.Xml()});
    return parts;
}

// Packs the parts in list order into *out. On failure *reason is set and *out may hold part of an
// archive, so the caller must not use it.
bool Zip(const QList<Part>& parts, QByteArray* out, QString* reason)
{
    QBuffer buffer(out);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate)) {
        *reason = QStringLiteral("无法建立压缩包（错误%1）").arg(zip.getZipError());
        return false;
    }
    for (const Part& part : parts) {
        // A fixed entry time (the zip format's earliest) makes equal workbooks equal files.
        QuaZipNewInfo info(part.first);
        info.dateTime = QDateTime(QDate(1980, 1, 1), QTime(0, 0));
        QuaZipFile file(&zip);
        // The write is tried only if the entry opened, and a short write counts as a failure too.
        if (!file.open(QIODevice::WriteOnly, info) || file.write(part.second) != part.second.size()) {
            *reason =
                QStringLiteral("无法写入压缩包中的%1（错误%2）").arg(part.first).arg(file.getZipError());
            return false;
        }
        // Closing finishes the compressed data of the entry, so errors can still appear here and
        // are checked again afterwards.
        file.close();
        if (file.getZipError() != 0) {
            *reason =
                QStringLiteral("无法写入压缩包中的%1（错误%2）").arg(part.first).arg(file.getZipError());
            return false;
        }
    }
    // Closing writes the central directory, without which the archive cannot be read, so success
    // is reported only after this check.
    zip.close();
    if (zip.getZipError() != 0) {
        *reason = QStringLiteral("无法完成压缩包（错误%1）").arg(zip.getZipError());
        return false;
    }
    return true;
}

} // namespace

// A document that fails the check stops the condition before Parts runs, so rendering sees only
// documents within the limits. Either failing step leaves its text in reason, which is wrapped
// with the path; error may be null on this route. SaveBookBytes receives error directly.
bool WriteXlsx(const BookDoc& doc, const QString& path, QString* error)
{
    QString reason;
    QByteArray bytes;
    if (!CheckBookDoc(doc, XlsxLimits, &reason) || !Zip(Parts(doc), &bytes, &reason)) {
        if (error)
            *error = BookWriteError(path, reason);
        return false;
    }
    return SaveBookBytes(path, bytes, error);
}

} // namespace sheetio
