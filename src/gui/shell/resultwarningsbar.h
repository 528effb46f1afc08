#pragma once

#include <QFrame>
#include <QStringList>

class QLabel;
class QPushButton;
class TInstDocument;

// The line above a task's views that says what its result leaves undone: students whose wish (优先)
// is not met, dispersion groups that could be spread and are not (both after a division), and the
// warnings about the input the task was built with. It shows the number of warnings and the first
// one; "查看全部…" (or a click on the line) opens the whole list. Hidden while there is nothing to say.
class TResultWarningsBar : public QFrame
{
    Q_OBJECT

public:
    explicit TResultWarningsBar(TInstDocument* doc, QWidget* parent = nullptr);

    // What the list shows, result warnings first.
    QStringList Warnings() const { return FWarnings; }
    QString LineText() const;
    // Reads the task again (the document's signals call it).
    void Refresh();
    // Opens the list window (not modal: the views stay usable beside it).
    void ShowList();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void UpdateLine();

    TInstDocument* FDoc;
    QLabel* FIcon;
    QLabel* FText;
    QPushButton* FButton;
    QStringList FWarnings;
    int FResultCount = 0;
    QString FLine;
};
