#pragma once

#include <QDialog>
#include <QRect>
#include <QStringList>

class QListWidget;

// Where the reading-select popup goes: below the host (a grid cell, in screen coordinates) and
// inside the work area; above it when it does not fit below and there is more room above;
// shortened when it fits neither way, and narrowed to the work area's width.
QRect PlaceXingmingYinPopup(const QRect& host, const QSize& popup, const QRect& workArea);

// The popup in which the user picks one of a name's candidate readings: borderless, on top,
// modal. "确定" or a double click accepts the selected reading ("请正确选择!" with nothing
// selected); "取消" and Escape close without a result. Only the given candidates can be chosen.
class TCuFormXingmingYinSelect : public QDialog
{
    Q_OBJECT

public:
    // host (may be null) is the control the popup hangs under; hostRect, when valid, is the
    // cell inside it in the host's coordinates (a whole control when invalid).
    TCuFormXingmingYinSelect(QWidget* owner, const QString& defaultYin, const QStringList& yinList,
                             QWidget* host = nullptr, const QRect& hostRect = QRect());

    // The accepted reading; empty until a reading is accepted.
    QString GetSelectedYin() const { return FSelectedYin; }
    // Selects a candidate as a click would; false (and nothing changes) for any other text.
    bool SelectYin(const QString& yin);
    // Places the popup by PlaceXingmingYinPopup under the host, on the host's screen.
    void PlaceUnderHost();

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList FYinList;
    QString FSelectedYin;
    QWidget* FHost;
    QRect FHostRect;
    QListWidget* FList = nullptr;
};
