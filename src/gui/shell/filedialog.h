#pragma once

#include <QString>

#include <optional>

class QWidget;

// File dialogs go through here so that tests can give the next answer without a modal window:
// SetNextFileName(name) makes the next call return name at once (an empty name is a cancel).
class TFileDialog
{
public:
    // Empty when the user cancels.
    static QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir = QString(),
                                   const QString& filter = QString());
    static QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& dir = QString(),
                                   const QString& filter = QString());

    // For tests. The answer is used once; std::nullopt clears it.
    static void SetNextFileName(std::optional<QString> name);
    // The caption of the last call, for tests.
    static QString LastCaption();
};
