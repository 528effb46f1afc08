/*
 * Shows a prompt over a plain text box, to edit lines or only to read them. Edit and Show build
 * the form on the stack and run exec(); Edit copies the text back only after OK. Lines are joined
 * with newlines on the way in and split at newlines by Lines(), so an entry that holds a newline
 * comes back as two. FMode outlives the constructor because showEvent needs it to decide on the
 * focus.
 */
#include "gui/shell/textform.h"

#include "gui/shell/dialogbuttons.h"
#include "gui/shell/windowtitle.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TTextForm::TTextForm(const QString& caption, const QStringList& lines, TMode mode, QWidget* parent)
    : QDialog(parent), FPromptLabel(new QLabel(caption, this)), FEdit(new QPlainTextEdit(this)), FMode(mode)
{
    setObjectName(QStringLiteral("textDialog"));
    setWindowTitle(WindowTitleFromCaption(caption, QStringLiteral("文本")));

    FPromptLabel->setObjectName(QStringLiteral("promptLabel"));
    FPromptLabel->setWordWrap(true);
    // A hidden label takes no room in the layout, so without a caption the text starts at the top.
    FPromptLabel->setVisible(!caption.isEmpty());

    FEdit->setObjectName(QStringLiteral("textPlainTextEdit"));
    FEdit->setPlainText(lines.join(QLatin1Char('\n')));
    FEdit->setReadOnly(mode == TMode::ReadOnly);
    const QFontMetrics metrics = FEdit->fontMetrics();
    FEdit->setMinimumSize(metrics.horizontalAdvance(QLatin1Char('M')) * 36, metrics.lineSpacing() * 10);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->addWidget(FPromptLabel);
    // The stretch of 1 gives the height gained by resizing to the text, not to the prompt.
    layout->addWidget(FEdit, 1);

    if (mode == TMode::Editable) {
        setWindowFlag(Qt::WindowCloseButtonHint, false);
        QDialogButtonBox* buttons = OkCancelButtons(this);
        buttons->setObjectName(QStringLiteral("buttonBox"));
        // Enter belongs to the text.
        OkButton(buttons)->setDefault(false);
        connect(buttons, &QDialogButtonBox::accepted, this, &TTextForm::accept);
        layout->addWidget(buttons);
    }
}

QStringList TTextForm::Lines() const
{
    const QString text = FEdit->toPlainText();
    // Splitting an empty string would give one empty line, so empty text is handled apart. A list
    // of one empty line therefore comes back as an empty list, while "a" and a newline give "a"
    // and an empty line.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

QString TTextForm::Text() const
{
    return FEdit->toPlainText();
}

void TTextForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (FMode == TMode::Editable)
        FEdit->setFocus();
}

bool TTextForm::Edit(QWidget* parent, const QString& caption, QStringList* lines, const QString& title)
{
    // With null lines the window opens empty and the typed text is dropped, though OK still
    // returns true.
    TTextForm form(caption, lines ? *lines : QStringList(), TMode::Editable, parent);
    if (!title.isEmpty())
        form.setWindowTitle(title);
    if (form.exec() != QDialog::Accepted)
        return false;
    if (lines)
        *lines = form.Lines();
    return true;
}

void TTextForm::Show(QWidget* parent, const QString& caption, const QStringList& lines)
{
    TTextForm form(caption, lines, TMode::ReadOnly, parent);
    form.exec();
}
