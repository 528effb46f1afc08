/*
 * Wraps Qt's open and save dialogs and lets a test answer the next one through variables kept for
 * the whole program. A preset name is taken by the next call, open or save, and then cleared. A
 * preset filter is taken by the next save call even when no name is preset.
 */
#include "gui/shell/filedialog.h"

#include <QFileDialog>

namespace {

std::optional<QString> NextFileName;
std::optional<QString> NextSelectedFilter;
QString LastCaptionText;

std::optional<QString> TakeNext(const QString& caption)
{
    LastCaptionText = caption;
    // A moved-from optional still counts as holding a value, so it is reset by hand; otherwise the
    // following call would be answered too.
    std::optional<QString> next = std::move(NextFileName);
    NextFileName.reset();
    return next;
}

} // namespace

QString TFileDialog::GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                     const QString& filter)
{
    if (std::optional<QString> next = TakeNext(caption))
        return *next;
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString TFileDialog::GetSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                     const QString& filter, QString* selectedFilter)
{
    // Filters are separated by ";;": of "A (*.a);;B (*.b)" this takes "A (*.a)".
    const QString firstFilter = filter.section(QStringLiteral(";;"), 0, 0);
    std::optional<QString> nextFilter = std::move(NextSelectedFilter);
    NextSelectedFilter.reset();
    if (std::optional<QString> next = TakeNext(caption)) {
        if (selectedFilter)
            *selectedFilter = nextFilter.value_or(firstFilter);
        return *next;
    }
    // Given to the dialog as the filter to start with, and overwritten with the one the user
    // picks.
    QString chosenFilter = firstFilter;
    // The program asks about an existing file itself, with its own words.
    const QString name = QFileDialog::getSaveFileName(parent, caption, dir, filter, &chosenFilter,
                                                      QFileDialog::DontConfirmOverwrite);
    if (selectedFilter)
        *selectedFilter = chosenFilter;
    return name;
}

void TFileDialog::SetNextFileName(std::optional<QString> name)
{
    NextFileName = std::move(name);
}

void TFileDialog::SetNextSelectedFilter(std::optional<QString> filter)
{
    NextSelectedFilter = std::move(filter);
}

QString TFileDialog::LastCaption()
{
    return LastCaptionText;
}
