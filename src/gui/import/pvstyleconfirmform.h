#pragma once

#include <QDialog>
#include <QMessageBox>

// Asks whether the task is to be balanced point by point ("超强逐点均衡"): Yes for
// "我确定要设置“超强逐点均衡”", Cancel for "放弃" (the default button), No when the window is
// closed otherwise.
QMessageBox::StandardButton RunPVStyleConfirmDialog(QWidget* parent);

// For tests: the next RunPVStyleConfirmDialog returns this at once without a window. Used once;
// NoButton clears it.
void SetNextPVStyleConfirmAnswer(QMessageBox::StandardButton answer);

class QPushButton;

// The "超强逐点均衡" warning ("确定要设置支持“超强逐点均衡”模式吗？") itself. Its name is ASCII
// because moc cannot read other class names.
class TFMPVStyleConfirm : public QDialog
{
    Q_OBJECT

public:
    explicit TFMPVStyleConfirm(QWidget* parent = nullptr);

    // No until a button is pressed.
    QMessageBox::StandardButton MessageResult() const { return FMessageResult; }
    QPushButton* ConfirmButton() const { return FConfirmButton; }
    QPushButton* GiveUpButton() const { return FGiveUpButton; }

private:
    void Answer(QMessageBox::StandardButton answer);

    QMessageBox::StandardButton FMessageResult = QMessageBox::No;
    QPushButton* FConfirmButton;
    QPushButton* FGiveUpButton;
};
