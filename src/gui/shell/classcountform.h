#pragma once

#include <QDialog>

class QSpinBox;

// "其他班数": the number of classes of a new task when the new-task menu does not offer it; a
// spin box from 2 to the most a task may have (kMaxBansOfInst).
class TClassCountForm : public QDialog
{
    Q_OBJECT

public:
    explicit TClassCountForm(int count, QWidget* parent = nullptr);

    int Count() const;
    QSpinBox* CountSpinBox() const { return FSpin; }

    // Asks modally, starting from count; true with the chosen number in count on "确定".
    static bool Ask(QWidget* parent, int& count);

private:
    QSpinBox* FSpin;
};
