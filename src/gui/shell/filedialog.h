#pragma once

#include <QString>

#include <optional>

class QWidget;

// File dialogs go through here so that tests can give the next answer without a modal window:
// SetNextFileName(name) makes the next call return name at once (an empty name is a cancel), and
// SetNextSelectedFilter(filter) the filter a save dialog reports as chosen with it.
class TFileDialog
{
public:
    // Empty when the user cancels.
    static QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir = QString(),
                                   const QString& filter = QString());
    // selectedFilter, when given, receives the filter chosen (the first of filter when the user did not
    // change it).
    static QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& dir = QString(),
                                   const QString& filter = QString(), QString* selectedFilter = nullptr);

    // For tests. The answer is used once; std::nullopt clears it.
    static void SetNextFileName(std::optional<QString> name);
    // For tests: the filter the next answered save dialog reports; used once with the next name.
    static void SetNextSelectedFilter(std::optional<QString> filter);
    // The caption of the last call, for tests.
    static QString LastCaption();
};
