// Pictures of the new-task wizard's student grid with every warning on: the coloured cells, the
// 读音 editor with its drop-down button, and the reading-select popup under the cell.
// QT_QPA_PLATFORM=offscreen gui_import_xmtableshots /tmp/shots
#include "gui/import/xingmingyindelegate.h"
#include "gui/import/xmtablemodel.h"
#include "gui/import/xmtableview.h"

#include "gui/pronunciation/xingmingyinselectform.h"
#include "sheetio/workbook.h"
#include "gradetable.h"
#include "../shotsupport.h"

#include <QHeaderView>
#include <QPainter>
#include <QScreen>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    shots::Begin(app, argc, argv);

    sheetio::Sheet sheet;
    // The first entry is the title row, so entry n becomes grid row n - 1. Besides ordinary marks
    // there are a name with Latin letters, a mark that is text (缺考) and an empty mark.
    const QList<QStringList> rows = {
        {QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("语文"), QStringLiteral("数学")},
        {QStringLiteral("张三"), QStringLiteral("男"), QStringLiteral("92"), QStringLiteral("88")},
        {QStringLiteral("曾乐"), QStringLiteral("女"), QStringLiteral("35"), QStringLiteral("95")},
        {QStringLiteral("Tom李"), QStringLiteral("男"), QStringLiteral("81"), QStringLiteral("缺考")},
        {QStringLiteral("单丽"), QStringLiteral("女"), QStringLiteral("77"), QStringLiteral("150")},
        {QStringLiteral("王五"), QStringLiteral("男"), QString(), QStringLiteral("79")},
        {QStringLiteral("查伟"), QStringLiteral("男"), QStringLiteral("85"), QStringLiteral("83")}};
    sheet.Rows = rows;

    TGradeTable grade(sheet, 1.3);
    TXMTable& table = grade.Table;
    const T字音Manager& manager = grade.Manager;
    QHash<int, QStringList>& candidates = grade.Candidates;

    TXMTableModel model(table, manager);
    model.SetCandidates(&candidates);
    TXMTableView view;
    view.setModel(&model);
    view.setColumnHidden(model.ColumnOfKind(sfkBWK), true);
    view.resize(760, 300);
    view.setCurrentIndex(model.index(0, 1));
    shots::Save(&view, QStringLiteral("xmtable"));

    // Grid row 1 is 曾乐, a name with more than one reading, so there is something to choose from.
    const QModelIndex yin = model.index(1, model.ColumnOfKind(sfkXingmingYin));
    // Set before the editor opens and before visualRect() is taken, so that editor and popup both
    // follow the wider cell.
    view.setColumnWidth(yin.column(), 140);
    view.setCurrentIndex(yin);
    // The editor stays open from here on and also appears in the last picture.
    view.edit(yin);
    shots::Save(&view, QStringLiteral("xmtable_yineditor"));

    // The popup as the drop-down opens it, drawn into the picture of the grid where it stands.
    TCuFormXingmingYinSelect popup(&view, model.CandidatesOfRow(1).value(0), model.CandidatesOfRow(1),
                                   view.viewport(), view.visualRect(yin));
    // Shown without a modal loop, so that main can go on; processEvents() then lets the popup be
    // laid out and painted.
    popup.show();
    QApplication::processEvents();
    // The popup is a window of its own and is not part of view.grab(), so the picture is made
    // taller to hold it. With the grid 300 high, a popup of 200 gives 300 + 200 + 20 = 520.
    QPixmap picture(view.size() + QSize(0, popup.height() + 20));
    // A new pixmap has undefined content, and the area around the popup is not painted by anything
    // else.
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, view.grab());
    // The popup's position is on the screen; mapped into the view it fits the picture, because the
    // grid was drawn at 0, 0.
    painter.drawPixmap(view.mapFromGlobal(popup.pos()), popup.grab());
    // The painter has to let go of the pixmap before it is saved.
    painter.end();
    picture.save(QDir(shots::OutDir).filePath(QStringLiteral("xmtable_popup.png")));
    return 0;
}
