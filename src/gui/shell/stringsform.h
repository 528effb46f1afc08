#pragma once

#include <QDialog>
#include <QStringList>

class QDialogButtonBox;
class QGroupBox;
class QListWidget;
class QPushButton;

// The list window: a titled list to choose one entry from ("确定"/"取消"), or, in the browse form, only
// to look at (no buttons, close box shown). "确定" is enabled only when the list has entries.
class TStringsForm : public QDialog
{
    Q_OBJECT

public:
    enum class TMode { Select, Browse };

    TStringsForm(const QString& caption, const QStringList& items, TMode mode = TMode::Select,
                 QWidget* parent = nullptr);

    // The chosen entry after OK; -1 / empty when none.
    int SelectedIndex() const;
    QString SelectedText() const;
    void SetSelectedIndex(int index);

    // Runs the window modally; true and the chosen entry on OK with an entry selected.
    static bool Select(QWidget* parent, const QString& caption, const QStringList& items, QString* chosen,
                       int* index = nullptr);
    static void Browse(QWidget* parent, const QString& caption, const QStringList& items);

public slots:
    void accept() override;

private:
    QGroupBox* FGroup;
    QListWidget* FList;
    QPushButton* FOkButton = nullptr;
};
