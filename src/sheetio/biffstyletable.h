#pragma once

#include "sheetio/bookdoc.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace sheetio {

class BiffStream;

// Fonts and cell formats (XF records) of a BIFF8 workbook, each distinct one stored once.
// The table starts with what Excel expects of every workbook: the default font at index 0
// (Arial 10) and its copies 1–3 and 5 (BIFF has no font 4), the Normal style XF 0, the outline
// style XFs 1–14 and the default cell XF 15; cell styles get XFs from 16 on.
class BiffStyleTable
{
public:
    static constexpr quint16 DefaultCellXf = 15;

    BiffStyleTable();

    // The XF index of a cell style, adding its font and XF on first use; nullopt when the
    // workbook already holds as many fonts or formats as Excel allows.
    std::optional<quint16> Xf(const CellStyle& style);

    // Appends the FONT, XF and STYLE records.
    void AppendTo(BiffStream& stream) const;

private:
    struct Font
    {
        QString Name;
        quint16 Twips;
        bool Bold;
    };
    std::optional<quint16> FontIndex(const CellStyle& style);

    QList<Font> FFonts; // records in order; index 4 skipped when numbering
    QHash<QString, quint16> FFontIndex;
    QList<QByteArray> FCellXfs; // data of the XF records from 16 on
    QHash<quint64, quint16> FXfIndex;
};

} // namespace sheetio
