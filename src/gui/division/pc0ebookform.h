#pragma once

#include "gui/shell/instdocument.h" // TPC0EValues

#include <QDialog>

#include <array>

class TPC0EBook;
class TSettingItem;
class QPushButton;

// "优化调节": lets the user halve or double the priority coefficients of a task's evaluation items.
// The dialog only reads the book it is given: "应用" and "确定" emit applied() with the rows' values
// (确定 before it closes), and the caller writes them into the task. Both first read the row being
// edited; an unreadable value keeps the dialog open and emits nothing. "取消" and Escape close
// without emitting; values applied before stay applied.
class TFMPC0EBook : public QDialog
{
    Q_OBJECT

public:
    explicit TFMPC0EBook(const TPC0EBook& current, QWidget* parent = nullptr);

    // The rows' values as last read (what is being typed counts once it is committed).
    TPC0EValues Values() const;

public slots:
    void accept() override;
    void reject() override;

signals:
    void applied(const TPC0EValues& values);

private:
    // Commits the row being edited and emits applied(); false when a value could not be read.
    bool Apply();

    // FMaverage, FMextremeH, FMextremeL, FDivisionItem, FSan in row order; owned through Qt parenting.
    std::array<TSettingItem*, 5> FRows{};
    QPushButton* FOkButton;
};
