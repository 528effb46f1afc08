#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPlainTextEdit;

// The text window: a prompt over a block of text. Editable: "确定" and "取消", no close box, the text has
// the focus when shown. Read-only: no buttons, close box shown.
class TTextForm : public QDialog
{
    Q_OBJECT

public:
    enum class TMode { Editable, ReadOnly };

    TTextForm(const QString& caption, const QStringList& lines, TMode mode, QWidget* parent = nullptr);

    QStringList Lines() const;
    QString Text() const;

    // Runs the editable window modally; true and the lines on OK.
    // title: the window's title; empty: the caption when short, else "文本".
    static bool Edit(QWidget* parent, const QString& caption, QStringList* lines, const QString& title = {});
    static void Show(QWidget* parent, const QString& caption, const QStringList& lines);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* FPromptLabel;
    QPlainTextEdit* FEdit;
    TMode FMode;
};
