/*
 * Asks the user for one line of text, typed or taken from a list, in a modal dialog. Ask() builds
 * the form, runs it and copies the text back only on OK. The options are copied into the form
 * because the OK rule and the list button consult them after construction. Each change of the
 * edit, including one made by the list, passes through UpdateOk(), which keeps the OK button in
 * step with the text.
 */
#include "gui/shell/stringform.h"

#include "gui/shell/dialogbuttons.h"
#include "gui/shell/stringsform.h"
#include "gui/shell/windowtitle.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TStringForm::TStringForm(const QString& caption, const QString& text, const TOptions& options,
                         QWidget* parent)
    : QDialog(parent), FOptions(options), FPromptLabel(new QLabel(caption, this)), FEdit(new QLineEdit(this))
{
    setObjectName(QStringLiteral("stringDialog"));
    setWindowTitle(options.Title.isEmpty() ? WindowTitleFromCaption(caption, QStringLiteral("请输入"))
                                           : options.Title);

    FPromptLabel->setObjectName(QStringLiteral("promptLabel"));
    FPromptLabel->setWordWrap(true);
    FPromptLabel->setBuddy(FEdit);

    FEdit->setObjectName(QStringLiteral("textLineEdit"));
    FEdit->setText(text);
    if (options.Masked)
        FEdit->setEchoMode(QLineEdit::Password);
    // Read-only applies only if there are entries to pick; with an empty list the user could
    // otherwise enter nothing at all.
    FEdit->setReadOnly(options.ChoicesOnly && !options.Choices.isEmpty());
    // Leaves room for about 24 wide letters in the current font.
    FEdit->setMinimumWidth(FEdit->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 24);

    auto* editRow = new QHBoxLayout;
    editRow->setSpacing(4);
    editRow->addWidget(FEdit, 1);
    if (!options.Choices.isEmpty()) {
        FChooseButton = new QToolButton(this);
        FChooseButton->setObjectName(QStringLiteral("chooseToolButton"));
        FChooseButton->setText(QStringLiteral("▼"));
        FChooseButton->setToolTip(QStringLiteral("请选择"));
        FChooseButton->setFixedHeight(FEdit->sizeHint().height());
        connect(FChooseButton, &QToolButton::clicked, this, &TStringForm::ChooseFromList);
        editRow->addWidget(FChooseButton);
    }

    QDialogButtonBox* buttons = OkCancelButtons(this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    FOkButton = OkButton(buttons);
    // Checks the button again, so that an accepted signal cannot get an empty text past the rule
    // in UpdateOk().
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (FOkButton->isEnabled())
            accept();
    });
    connect(FEdit, &QLineEdit::textChanged, this, &TStringForm::UpdateOk);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->addWidget(FPromptLabel);
    layout->addLayout(editRow);
    layout->addSpacing(4);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    // The initial text was set before textChanged was connected, so the button's first state has
    // to be worked out here, once FOkButton exists.
    UpdateOk();
}

QString TStringForm::Text() const
{
    return FEdit->text();
}

void TStringForm::UpdateOk()
{
    FOkButton->setEnabled(FOptions.EmptyAllowed || !FEdit->text().isEmpty());
}

void TStringForm::ChooseFromList()
{
    TStringsForm list(QStringLiteral("请选择"), FOptions.Choices, TStringsForm::TMode::Select, this);
    // Preselects the entry equal to the edit's text; indexOf() gives -1 for text that is not in
    // the list, and then nothing is preselected.
    const int current = static_cast<int>(FOptions.Choices.indexOf(FEdit->text()));
    if (current >= 0)
        list.SetSelectedIndex(current);
    // OK without a selected entry leaves the edit as it was.
    if (list.exec() == QDialog::Accepted && list.SelectedIndex() >= 0)
        FEdit->setText(list.SelectedText());
}

// The text serves as both the initial value and the result, and stays unchanged on cancel. A null
// pointer starts with an empty edit and drops the answer.
bool TStringForm::Ask(QWidget* parent, const QString& caption, QString* text, const TOptions& options)
{
    TStringForm form(caption, text ? *text : QString(), options, parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    if (text)
        *text = form.Text();
    return true;
}
