/*
 * Offers a list of readings in a small frameless dialog next to the control it belongs to, and
 * keeps the one that is accepted. The list is filled in the order of FYinList, so a row number is
 * also an index into that list; selecting and accepting both rely on this. The constructor fixes
 * the wanted size, and showEvent then works out the position from the host's place on the screen.
 * The geometry itself is a plain function of three rectangles and sizes, without any widget.
 */
#include "gui/pronunciation/xingmingyinselectform.h"

#include "gui/shell/messagebox.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

QRect PlaceXingmingYinPopup(const QRect& host, const QSize& popup, const QRect& workArea)
{
    // Edges as the exclusive right and bottom of the work area.
    const int left = workArea.x();
    const int top = workArea.y();
    // QRect::right() and bottom() name the last pixel inside, one less than these sums.
    const int right = workArea.x() + workArea.width();
    const int bottom = workArea.y() + workArea.height();
    const int hx = host.x();
    const int hy = host.y();
    const int h = host.height();

    int x = hx;
    int y = hy + h + 1;
    int width = popup.width();
    int height = popup.height();

    // The width is cut before the popup is moved left; otherwise a popup wider than the screen
    // would start left of the work area.
    if (right - left < width)
        width = right - left;
    if (x + width > right)
        x = right - width;
    if (x < left)
        x = left;

    // With a work area from 0 to 1000, a host at 900 of height 20 and a popup of height 200, the
    // popup would end at 1121. There are 80 pixels below and 900 above, so it moves up to 700.
    if (y + height > bottom && bottom - hy - h < hy - top)
        y = hy - height;

    // Cuts the top and lowers the height by the same amount, so the bottom edge stays at the host:
    // y -30 with height 200 becomes y 0 with height 170.
    if (y < top) {
        height -= top - y;
        y = top;
    }
    if (y + height > bottom)
        height = bottom - y;
    return QRect(x, y, width, height);
}

TCuFormXingmingYinSelect::TCuFormXingmingYinSelect(QWidget* owner, const QString& defaultYin,
                                                   const QStringList& yinList, QWidget* host,
                                                   const QRect& hostRect)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FYinList(yinList),
      FHost(host), FHostRect(hostRect)
{
    setObjectName(QStringLiteral("XingmingYinSelect"));
    setModal(true);

    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("yinList"));
    FList->addItems(yinList);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    // A default that is not among the candidates leaves no row selected, and accept then asks for
    // a choice.
    const qsizetype at = yinList.indexOf(defaultYin);
    if (at >= 0)
        FList->setCurrentRow(static_cast<int>(at));
    else
        FList->setCurrentRow(-1);
    connect(FList, &QListWidget::itemDoubleClicked, this, &TCuFormXingmingYinSelect::accept);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(ok, &QPushButton::clicked, this, &TCuFormXingmingYinSelect::accept);
    connect(cancel, &QPushButton::clicked, this, &TCuFormXingmingYinSelect::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(FList, 1);
    layout->addLayout(buttons);

    // Room for three to eight rows: one reading still gets three, twenty get eight and scroll.
    const int rows = static_cast<int>(std::min<qsizetype>(std::max<qsizetype>(yinList.size(), 3), 8));
    // An empty list has no row to measure, so the font height stands in.
    const int rowHeight =
        FList->sizeHintForRow(0) > 0 ? FList->sizeHintForRow(0) : fontMetrics().height() + 4;
    int wide = 0;
    for (const QString& yin : yinList)
        wide = std::max(wide, fontMetrics().horizontalAdvance(yin));
    FList->setMinimumWidth(std::max(wide + 40, ok->sizeHint().width() + cancel->sizeHint().width() + 8));
    // The list may be squeezed when the popup has to be shortened to fit the screen.
    FList->setMinimumHeight(rowHeight + 2 * FList->frameWidth() + 2);
    resize(sizeHint().width(), layout->contentsMargins().top() + layout->contentsMargins().bottom() +
                                   rowHeight * rows + 2 * FList->frameWidth() + 2 + layout->spacing() +
                                   ok->sizeHint().height());
}

bool TCuFormXingmingYinSelect::SelectYin(const QString& yin)
{
    // Among equal readings the first one is selected.
    const qsizetype at = FYinList.indexOf(yin);
    if (at < 0)
        return false;
    FList->setCurrentRow(static_cast<int>(at));
    return true;
}

void TCuFormXingmingYinSelect::accept()
{
    const int row = FList->currentRow();
    const QListWidgetItem* item = FList->currentItem();
    // The current item need not be selected, for instance after a Ctrl+click on it, so both are
    // checked.
    if (row < 0 || !item || !item->isSelected()) {
        TMessageBox::Information(this, QStringLiteral("请正确选择!"));
        return;
    }
    FSelectedYin = FYinList.at(row);
    QDialog::accept();
}

void TCuFormXingmingYinSelect::PlaceUnderHost()
{
    if (!FHost)
        return;
    // Without a valid cell the whole host counts as the place to hang under.
    const QRect local = FHostRect.isValid() ? FHostRect : FHost->rect();
    const QRect onScreen(FHost->mapToGlobal(local.topLeft()), local.size());
    QScreen* screen = FHost->screen();
    if (!screen)
        return;
    setGeometry(PlaceXingmingYinPopup(onScreen, size(), screen->availableGeometry()));
}

void TCuFormXingmingYinSelect::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    // Without a window frame the popup needs an edge of its own against the grid beneath.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    // A one-pixel outline is drawn on the right and bottom edge of the rectangle plus one, so it
    // is shrunk to stay inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TCuFormXingmingYinSelect::showEvent(QShowEvent* event)
{
    // Placed before the base handler runs, because QDialog centres a dialog that has no explicit
    // position yet.
    PlaceUnderHost();
    QDialog::showEvent(event);
}
