/*
 * Asks the user to confirm the “超强逐点均衡” mode in a modal dialog and returns the chosen button. An
 * answer queued beforehand is returned in place of showing the dialog, and serves one call only.
 */
#include "gui/import/pvstyleconfirmform.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// NoButton means nothing is queued; the static keeps the value between calls.
QMessageBox::StandardButton& NextAnswer()
{
    static QMessageBox::StandardButton answer = QMessageBox::NoButton;
    return answer;
}

} // namespace

void SetNextPVStyleConfirmAnswer(QMessageBox::StandardButton answer)
{
    NextAnswer() = answer;
}

QMessageBox::StandardButton RunPVStyleConfirmDialog(QWidget* parent)
{
    if (NextAnswer() != QMessageBox::NoButton) {
        const QMessageBox::StandardButton answer = NextAnswer();
        // Cleared before returning: after a queued Yes, the first call returns Yes and the second
        // opens the dialog.
        NextAnswer() = QMessageBox::NoButton;
        return answer;
    }
    TFMPVStyleConfirm form(parent);
    form.exec();
    return form.MessageResult();
}

TFMPVStyleConfirm::TFMPVStyleConfirm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("确定要设置支持“超强逐点均衡”模式吗？"));

    auto* heading = new QLabel(QStringLiteral("=====超强逐点均衡====="), this);
    heading->setAlignment(Qt::AlignCenter);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.3);
    heading->setFont(headingFont);

    auto* text =
        new QLabel(QStringLiteral("“超强逐点均衡”模式以单个分值为单位，对各班级的成绩分布进行逐点均衡，"
                                  "使各班在每一个分数点上的人数分布都尽可能一致。\n\n"
                                  "该模式适用于对均衡分班的公平性有很高要求的用户。"),
                   this);
    text->setObjectName(QStringLiteral("explanation"));
    text->setWordWrap(true);
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    text->setPalette(palette);

    FConfirmButton = new QPushButton(QStringLiteral("我确定要设置“超强逐点均衡”"), this);
    FGiveUpButton = new QPushButton(QStringLiteral("放弃"), this);
    // Buttons in a QDialog are auto-default, so focus alone would make this one react to Enter.
    // With that off, Enter stays with “放弃”.
    FConfirmButton->setAutoDefault(false);
    FGiveUpButton->setDefault(true);
    connect(FConfirmButton, &QPushButton::clicked, this, [this] { Answer(QMessageBox::Yes); });
    connect(FGiveUpButton, &QPushButton::clicked, this, [this] { Answer(QMessageBox::Cancel); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FConfirmButton);
    buttons->addWidget(FGiveUpButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    // Stretch 1 gives spare height to the explanation, not the heading or buttons.
    layout->addWidget(text, 1);
    layout->addLayout(buttons);
    setMinimumWidth(420);
    FGiveUpButton->setFocus();
}

void TFMPVStyleConfirm::Answer(QMessageBox::StandardButton answer)
{
    // Stored before closing, because both buttons end in accept() and exec() returns the same code
    // for either.
    FMessageResult = answer;
    accept();
}
