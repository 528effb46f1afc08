#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>

class QTextBrowser;

// "使用说明": the user guide that ships inside the program (the five steps with pictures, what the
// figures mean, hand exchange, task files, export, the command line), shown by 帮助 when the
// user's record names no help page. One window per program run; 帮助 again raises it. Links
// within the guide stay in it; web addresses go to opener (the system's browser).
class TGuideWindow : public QDialog
{
    Q_OBJECT

public:
    // The guide's address in the program's resources.
    static QUrl GuideUrl() { return QUrl(QStringLiteral("qrc:/guide/guide.html")); }

    explicit TGuideWindow(std::function<void(const QUrl&)> opener, QWidget* parent = nullptr);

    QTextBrowser* Browser() const { return FBrowser; }

    // Shows the one guide window over parent (made on first use) and returns it.
    static TGuideWindow* ShowGuide(QWidget* parent, std::function<void(const QUrl&)> opener);

private:
    QTextBrowser* FBrowser;
    std::function<void(const QUrl&)> FOpener;
};
