/*
 * Files each added column under its field's kind while keeping Columns and Fields parallel. A
 * second name, marker or preset-class column replaces the first, whereas mark, division and note
 * columns accumulate.
 */
#include "core/import/xmap.h"

#include "core/division/studentfield.h"

void TXMap::AddItem(const QString& column, TStudentFieldInfo* field)
{
    Columns.append(column);
    Fields.push_back(field);
    switch (field->StudentFieldKind()) {
    case sfkXingming:
        XingmingColumn = column;
        break;
    case sfkBWK:
        BWKColumn = column;
        break;
    case sfkWantBan:
        WantBanColumn = column;
        break;
    case sfkMSubjectDK:
        MSubjectDKColumns.append(column);
        MSubjectDKFields.push_back(field);
        break;
    case sfkDSubject:
        DSubjectColumns.append(column);
        break;
    case sfkNote:
        NoteColumns.append(column);
        break;
    default:
        break;
    }
}

void TXMap::ClearItems()
{
    *this = TXMap();
}

int TXMap::Xingming_XLSCol() const
{
    if (XingmingColumn.isEmpty())
        return 0;
    // The zero-based index is shifted by one to keep 0 free for "absent": a name column in second
    // place gives 2.
    return static_cast<int>(Columns.indexOf(XingmingColumn)) + 1;
}
