#pragma once

#include <QString>
#include <QTextBrowser>
#include <QUrl>

// The start page shown while no task is open: a built-in Chinese welcome page, or the school's own
// page. It never navigates by itself (no scripts, no remote content): the new-task address asks the
// main window for the new-task menu, web addresses go to the system browser through the main window.
class TStartPage : public QTextBrowser
{
    Q_OBJECT

public:
    // The reserved address of the welcome page's "新建任务" link.
    static QString NewTaskAddress() { return QStringLiteral("zeb:new-task"); }
    // The school's page in the program folder, used instead of the built-in one when present.
    static QString LocalPageFileName() { return QStringLiteral("Welcome.html"); }

    explicit TStartPage(QWidget* parent = nullptr);

    // programFolder/Welcome.html when it exists; else welcomePage when it names an existing local
    // file; else the built-in page, which offers a link to welcomePage when it is a web address
    // (remote pages are never loaded into the program).
    // autoDivideTiming is the user's 自动分班时机 (0 divides a new task at once, 1 asks, else the
    // user divides): the built-in page's steps say what the program will do.
    void Load(const QString& programFolder, const QString& welcomePage, int autoDivideTiming = 2);
    static QString BuiltInHtml(const QUrl& remotePage = QUrl(), int autoDivideTiming = 2);

    // What Load chose, for tests: the local file shown, or empty for the built-in page.
    QString ShownFile() const { return FShownFile; }

signals:
    void NewTaskRequested();
    void OpenUrlRequested(const QUrl& url);

private:
    void FollowLink(const QUrl& url);

    QString FShownFile;
};

// Whether an address may be handed to the system browser: http or https with a host.
bool IsWebAddress(const QUrl& url);
