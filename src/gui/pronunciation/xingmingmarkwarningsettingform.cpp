/*
 * Edits a user's name and mark warning switches with their two ratio limits, and carries them into
 * the user's record and then into storage as the dialog closes. The constructor fills the controls
 * from a copy of the record's columns, and ControlValues reads them back in the same shape. A
 * close request runs through reject, which lets TryClose check the ratios, update the record and
 * store it. A ratio box hands back the exact number it was given until the user edits it, so an
 * untouched dialog compares equal and stores nothing.
 */
#include "gui/pronunciation/xingmingmarkwarningsettingform.h"

#include "gui/shell/messagebox.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

TRatioEdit::TRatioEdit(bool leadingZero, QWidget* parent) : QLineEdit(parent), FLeadingZero(leadingZero)
{
    // textEdited reports the user's edits but not setText, so filling the box from SetValue does
    // not count as typing.
    connect(this, &QLineEdit::textEdited, this, [this] { FTyped = true; });
}

void TRatioEdit::SetValue(double value)
{
    // The flag is cleared so that Value returns this number and not the displayed text: 1.25 shows
    // as "1.3" but still reads back as 1.25.
    FValue = value;
    FTyped = false;
    setText(Format(value, FLeadingZero));
}

std::optional<double> TRatioEdit::Value() const
{
    if (!FTyped)
        return FValue;
    const QString typed = text().trimmed();
    bool ok = false;
    // The C locale comes first, so a decimal point is accepted whatever the system's locale; the
    // user's own locale is tried only when that fails.
    double value = QLocale::c().toDouble(typed, &ok);
    if (!ok)
        value = QLocale().toDouble(typed, &ok);
    // Infinity and NaN count as unreadable too, so the range tests in TryClose only meet finite
    // numbers.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString TRatioEdit::Format(double value, bool leadingZero)
{
    // Rounding can reach the next whole number: 0.97 becomes 1.0 here and is shown as "1", though
    // Value still gives 0.97 while the box is untouched.
    QString text = QString::number(std::round(value * 10) / 10, 'f', 1);
    if (text.endsWith(QStringLiteral(".0")))
        text.chop(2);
    // A value between -0.05 and 0 rounds to negative zero; dropping the sign also lets the zero
    // test below match it.
    if (text == QStringLiteral("-0"))
        text = QStringLiteral("0");
    if (!leadingZero) {
        // "#.#": no digit is forced, so a zero whole part is left out and zero shows nothing.
        if (text == QStringLiteral("0"))
            return QString();
        // ".5" comes from "0.5" and "-.5" from "-0.5"; "10.5" matches neither prefix and stays
        // whole.
        if (text.startsWith(QStringLiteral("0.")))
            text.remove(0, 1);
        else if (text.startsWith(QStringLiteral("-0.")))
            text.remove(1, 1);
    }
    return text;
}

namespace {

QString CordonLabelText()
{
    return QStringLiteral("警戒阀值（与平均分的比率）");
}

} // namespace

TfmXingmingMarkWarningSetting::TfmXingmingMarkWarningSetting(TUserInfo& user, QWidget* parent)
    : QDialog(parent), FUser(user), FLastSaved(user.WarningColumns())
{
    setWindowTitle(QStringLiteral("异常姓名分值警示"));
    setObjectName(QStringLiteral("XingmingMarkWarningSetting"));

    auto* title = new QLabel(QStringLiteral("异常姓名分值检测警示"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    title->setFont(titleFont);

    FXingmingWarning = new QCheckBox(QStringLiteral("异常姓名填写警示"), this);
    FXingmingWarning->setObjectName(QStringLiteral("xingmingWarningCheckBox"));

    // Builds one switch with its ratio box and hands both back through the pointer references,
    // which are the dialog's members. The key starts each object name, so "highMark" gives
    // "highMarkCordonEdit".
    auto makeMarkGroup = [this](const QString& checkText, const QString& key, bool leadingZero,
                                QCheckBox*& check, TRatioEdit*& edit) {
        auto* group = new QGroupBox(this);
        group->setObjectName(key + QStringLiteral("GroupBox"));
        check = new QCheckBox(checkText, group);
        check->setObjectName(key + QStringLiteral("WarningCheckBox"));
        auto* label = new QLabel(CordonLabelText(), group);
        label->setObjectName(key + QStringLiteral("CordonLabel"));
        edit = new TRatioEdit(leadingZero, group);
        edit->setObjectName(key + QStringLiteral("CordonEdit"));
        edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000.00")) + 16);
        label->setBuddy(edit);
        auto* grid = new QGridLayout(group);
        grid->addWidget(check, 0, 0, 1, 2);
        grid->addWidget(label, 1, 0);
        grid->addWidget(edit, 1, 1);
        grid->setColumnStretch(0, 1);
        return group;
    };
    // The two boxes differ in format: 0.6 would show as ".6" in the high box and as "0.6" in the
    // low one.
    QGroupBox* highGroup = makeMarkGroup(QStringLiteral("过高分值警告"), QStringLiteral("highMark"), false,
                                         FHighMarkWarning, FHighMarkCordon);
    QGroupBox* lowGroup = makeMarkGroup(QStringLiteral("过低分值警告"), QStringLiteral("lowMark"), true,
                                        FLowMarkWarning, FLowMarkCordon);

    auto* closeButton = new QPushButton(QStringLiteral("&C关闭"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setDefault(true);
    connect(closeButton, &QPushButton::clicked, this, &TfmXingmingMarkWarningSetting::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addSpacing(6);
    layout->addWidget(FXingmingWarning);
    layout->addWidget(highGroup);
    layout->addWidget(lowGroup);
    layout->addStretch(1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    const TWarningColumns& v = FLastSaved;
    FXingmingWarning->setChecked(v.XingmingWarning);
    FHighMarkWarning->setChecked(v.HighMarkWarning);
    FHighMarkCordon->SetValue(v.HighMarkCordon);
    FLowMarkWarning->setChecked(v.LowMarkWarning);
    FLowMarkCordon->SetValue(v.LowMarkCordon);
}

// An unreadable ratio comes back as 0, which looks like a real number. A caller has to pass
// readable, or check the boxes first as TryClose does.
TWarningColumns TfmXingmingMarkWarningSetting::ControlValues(bool* readable) const
{
    TWarningColumns v;
    v.XingmingWarning = FXingmingWarning->isChecked();
    v.HighMarkWarning = FHighMarkWarning->isChecked();
    v.LowMarkWarning = FLowMarkWarning->isChecked();
    const std::optional<double> high = FHighMarkCordon->Value();
    const std::optional<double> low = FLowMarkCordon->Value();
    v.HighMarkCordon = high.value_or(0);
    v.LowMarkCordon = low.value_or(0);
    if (readable)
        *readable = high.has_value() && low.has_value();
    return v;
}

void TfmXingmingMarkWarningSetting::reject()
{
    if (TryClose())
        QDialog::reject();
}

bool TfmXingmingMarkWarningSetting::TryClose()
{
    // Both ratios are checked even when their warning is off: a switched-off line is still the
    // one that comes back when the warning is switched on again.
    const std::optional<double> high = FHighMarkCordon->Value();
    const std::optional<double> low = FLowMarkCordon->Value();
    // Messages are collected so that one warning can name both ratios. The limits themselves are
    // refused: high must be above 1, low between 0 and 1. Untouched values are tested as well, so
    // an out-of-range stored ratio holds the dialog open until it is corrected.
    QStringList messages;
    if (!high || !(*high > 1))
        messages << QStringLiteral("过高警戒阀值填写有误！");
    if (!low || !(*low > 0 && *low < 1))
        messages << QStringLiteral("过低警戒阀值填写有误！");
    if (!messages.isEmpty()) {
        TMessageBox::Warning(this, messages.join(QLatin1Char('\n')), TMessageBox::Hint());
        return false;
    }

    const TWarningColumns values = ControlValues();
    // The record changes before the store is tried, so the tables can follow even if storing
    // fails. A retry with the same values finds no difference here and does not emit applied
    // again.
    if (!(values == FUser.WarningColumns())) {
        TUserPrefs& prefs = FUser.Prefs();
        prefs.XingmingWarning = values.XingmingWarning;
        prefs.HighMarkWarning = values.HighMarkWarning;
        prefs.HighMarkCordon = values.HighMarkCordon;
        prefs.LowMarkWarning = values.LowMarkWarning;
        prefs.LowMarkCordon = values.LowMarkCordon;
        emit applied();
    }
    // Compared with what was last stored, not with the record: after a failed store the record
    // already holds the new values, and closing again has to try the store again.
    if (values == FLastSaved)
        return true;
    // Going back to the stored values needs no store: with 1.5 stored and a failed attempt at 2,
    // returning to 1.5 updates the record above and then matches FLastSaved.
    if (FUser.TryStoreWarningSettings(values, true)) {
        FLastSaved = values;
        emit saved();
        return true;
    }
    // Any answer but Yes keeps the dialog open, and FLastSaved is left as it was so that the next
    // close stores again.
    return TMessageBox::Question(this,
                                 QStringLiteral("设置未能保存。仍要关闭吗？\n"
                                                "关闭后这些设置只在本次运行中有效，程序退出后不再保留。"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void RunXingmingMarkWarningSettingDialog(QWidget* parent, TUserInfo& user,
                                         const std::function<void()>& onApplied)
{
    TfmXingmingMarkWarningSetting dialog(user, parent);
    // An empty function is not connected, because calling it on the signal would throw.
    if (onApplied)
        QObject::connect(&dialog, &TfmXingmingMarkWarningSetting::applied, &dialog, onApplied);
    dialog.exec();
}
