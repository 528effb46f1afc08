#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The single-text prompt: a prompt, one edit, "确定" and "取消". While empty text is not allowed,
// "确定" is enabled only when the edit holds text. With a list of choices a "▼" button opens the list
// window "请选择", whose OK copies the chosen entry into the edit.
class TStringForm : public QDialog
{
    Q_OBJECT

public:
    struct TOptions
    {
        bool Masked = false;      // show '*' for each character (passwords)
        bool EmptyAllowed = true; // "确定" with an empty edit
        QStringList Choices;      // the "▼" list; none when empty
        bool ChoicesOnly = false; // edit read-only: only list entries can be chosen
        QString Title;            // the window's title; empty: the caption when short, else "请输入"
    };

    TStringForm(const QString& caption, const QString& text, const TOptions& options,
                QWidget* parent = nullptr);

    QString Text() const;

    // Runs the prompt modally; true and the text on OK.
    static bool Ask(QWidget* parent, const QString& caption, QString* text, const TOptions& options);

private:
    void UpdateOk();
    void ChooseFromList();

    TOptions FOptions;
    QLabel* FPromptLabel;
    QLineEdit* FEdit;
    QToolButton* FChooseButton = nullptr;
    QPushButton* FOkButton;
};
