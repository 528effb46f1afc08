/*
 * Sends the public calls through Show, which first records the call if recording is on, then
 * returns a prepared answer if there is one, and only otherwise opens a modal box. The prepared
 * answer, the record and the recording switch are shared by the whole process and have no locking,
 * so they belong to the GUI thread.
 */
#include "gui/shell/messagebox.h"

#include <QIcon>
#include <QPushButton>

namespace {

// NoButton means that no answer is waiting.
TMessageBox::TButton NextAnswer = QMessageBox::NoButton;
QList<TMessageBox::TShown> ShownBoxes;
bool Recording = false; // set by the first test hook

// An empty result means there is no caption here, and Show then keeps Qt's own.
QString ButtonText(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok:
        return QStringLiteral("确定");
    case QMessageBox::Cancel:
        return QStringLiteral("取消");
    case QMessageBox::Yes:
        return QStringLiteral("是");
    case QMessageBox::No:
        return QStringLiteral("否");
    case QMessageBox::Save:
        return QStringLiteral("保存");
    case QMessageBox::Discard:
        return QStringLiteral("不保存");
    default:
        return QString();
    }
}

} // namespace

// Has a single button, so the result is dropped. It still uses up a waiting answer, as Warning and
// Error do: a test that prepares Yes for a question loses it to a notice shown earlier.
void TMessageBox::Information(QWidget* parent, const QString& text, const QString& title)
{
    Show(parent, QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void TMessageBox::Warning(QWidget* parent, const QString& text, const QString& title)
{
    Show(parent, QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void TMessageBox::Error(QWidget* parent, const QString& text, const QString& title)
{
    Show(parent, QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

TMessageBox::TButton TMessageBox::Question(QWidget* parent, const QString& text, TButtons buttons,
                                           TButton defaultButton, const QString& title)
{
    return Show(parent, QMessageBox::NoIcon, title, text, buttons, defaultButton);
}

TMessageBox::TButton TMessageBox::Ask(QWidget* parent, const QString& text,
                                      const QMap<TButton, QString>& captions, TButton defaultButton,
                                      const QString& title)
{
    TButtons buttons;
    // The keys decide which buttons exist: captions for Save and Discard give Save | Discard. The
    // order of the map has no effect on the layout, which Qt arranges by button role.
    for (auto it = captions.cbegin(); it != captions.cend(); ++it)
        buttons |= it.key();
    return Show(parent, QMessageBox::NoIcon, title, text, buttons, defaultButton, captions);
}

// Holds one answer, not a queue: a second call before the next box replaces the first.
void TMessageBox::SetNextAnswer(TButton button)
{
    Recording = true;
    NextAnswer = button;
}

const QList<TMessageBox::TShown>& TMessageBox::Shown()
{
    // Refers to the live list, so later boxes and ClearShown change what the caller sees.
    return ShownBoxes;
}

// Empties the record only; an answer still waiting stays in place.
void TMessageBox::ClearShown()
{
    Recording = true;
    ShownBoxes.clear();
}

TMessageBox::TButton TMessageBox::Show(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                       const QString& text, TButtons buttons, TButton defaultButton,
                                       const QMap<TButton, QString>& captions)
{
    if (Recording)
        ShownBoxes.push_back({text, title, icon, buttons, captions, parent});
    if (NextAnswer != QMessageBox::NoButton) {
        // Copied before the reset, so that it serves one call and the following one opens a real
        // box. It isn't checked against the buttons offered.
        const TButton answer = NextAnswer;
        NextAnswer = QMessageBox::NoButton;
        return answer;
    }

    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("messageBox"));
    // Texts carry names and file paths from outside: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    box.setStandardButtons(buttons);
    // The system speaks Chinese whatever translations are installed; and its buttons are plain
    // text, like every other dialog's (desktop themes otherwise add their own icons here).
    for (QAbstractButton* button : box.buttons()) {
        const TButton standard = box.standardButton(button);
        // A caption from the caller wins over the standard one. The buttons must exist by now, so
        // this loop has to follow setStandardButtons.
        const QString caption = captions.value(standard, ButtonText(standard));
        if (!caption.isEmpty())
            button->setText(caption);
        button->setIcon(QIcon());
    }
    // With NoButton the choice of default is left to Qt.
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return static_cast<TButton>(box.exec());
}
