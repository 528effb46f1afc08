#pragma once

#include <QList>
#include <QMap>
#include <QMessageBox>
#include <QString>

// Every message box and question of the program goes through here, so that tests can answer the next
// one without a modal window: SetNextAnswer(button) makes the next call return that button at once.
// Once a test has asked for them (a call of SetNextAnswer or ClearShown), calls are recorded either
// way (Shown()), for tests to read the text, title and icon; the program itself calls neither and
// so keeps no record.
class TMessageBox
{
public:
    using TButton = QMessageBox::StandardButton;
    using TButtons = QMessageBox::StandardButtons;

    struct TShown
    {
        QString Text;
        QString Title;
        QMessageBox::Icon Icon;
        TButtons Buttons;
        // The captions given in place of the standard ones (Ask()).
        QMap<TButton, QString> Captions;
        // The window it was shown over (only compared, never used).
        const QWidget* Parent = nullptr;
    };

    // "提示", information icon.
    static void Information(QWidget* parent, const QString& text, const QString& title = Hint());
    // "提示" with the warning icon is guidance; "警告" is a failure to load or save.
    static void Warning(QWidget* parent, const QString& text, const QString& title = WarningTitle());
    // "错误", error icon: a failure that ends an operation or the program.
    static void Error(QWidget* parent, const QString& text, const QString& title = ErrorTitle());
    // A question without icon; returns the chosen button (Escape gives the last of the buttons).
    static TButton Question(QWidget* parent, const QString& text,
                            TButtons buttons = QMessageBox::Yes | QMessageBox::No,
                            TButton defaultButton = QMessageBox::NoButton, const QString& title = Hint());

    // A question whose buttons say what they do ("恢复", "放弃"): captions names each button's text.
    static TButton Ask(QWidget* parent, const QString& text, const QMap<TButton, QString>& captions,
                       TButton defaultButton = QMessageBox::NoButton, const QString& title = Hint());

    static QString Hint() { return QStringLiteral("提示"); }
    static QString WarningTitle() { return QStringLiteral("警告"); }
    static QString ErrorTitle() { return QStringLiteral("错误"); }

    // For tests; each starts the record of Shown(). The answer is used once; NoButton clears it.
    static void SetNextAnswer(TButton button);
    static const QList<TShown>& Shown();
    static void ClearShown();

private:
    static TButton Show(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                        TButtons buttons, TButton defaultButton, const QMap<TButton, QString>& captions = {});
};
