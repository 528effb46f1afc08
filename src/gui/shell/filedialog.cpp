#include "shell/filedialog.h"

#include <QFileDialog>

namespace {

std::optional<QString> NextFileName;
QString LastCaptionText;

std::optional<QString> TakeNext(const QString& caption)
{
    LastCaptionText = caption;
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
                                     const QString& filter)
{
    if (std::optional<QString> next = TakeNext(caption))
        return *next;
    // The program asks about an existing file itself, with its own words.
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

void TFileDialog::SetNextFileName(std::optional<QString> name)
{
    NextFileName = std::move(name);
}

QString TFileDialog::LastCaption()
{
    return LastCaptionText;
}
