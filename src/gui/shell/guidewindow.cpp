/*
 * Shows the built-in guide in a browser widget that follows no link by itself: the constructor
 * routes each click through one handler, which hands web addresses to the opener and keeps
 * resource addresses inside. ShowGuide builds the window when there is none and otherwise raises
 * the existing one. Closing a window made there deletes it, so the next call starts again at
 * GuideUrl().
 */
#include "gui/shell/guidewindow.h"

#include "gui/shell/startpage.h"

#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>

TGuideWindow::TGuideWindow(std::function<void(const QUrl&)> opener, QWidget* parent)
    : QDialog(parent), FBrowser(new QTextBrowser(this)), FOpener(std::move(opener))
{
    setObjectName(QStringLiteral("guideWindow"));
    setWindowTitle(QStringLiteral("使用说明"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setModal(false);

    FBrowser->setObjectName(QStringLiteral("guideTextBrowser"));
    // With this off the browser only emits anchorClicked and the handler below decides; left on,
    // it would also try to load each link itself.
    FBrowser->setOpenLinks(false);
    FBrowser->setOpenExternalLinks(false);
    connect(FBrowser, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (IsWebAddress(url)) {
            if (FOpener)
                FOpener(url);
            return;
        }
        // A place in the guide ("#files"), or the guide itself.
        const QUrl resolved = FBrowser->source().resolved(url);
        // On qrc:/guide/guide.html, "#files" resolves to qrc:/guide/guide.html#files, the same
        // page, so it only scrolls. Other schemes are dropped.
        if (resolved.scheme() == QLatin1String("qrc")) {
            if (resolved.adjusted(QUrl::RemoveFragment) ==
                    FBrowser->source().adjusted(QUrl::RemoveFragment) &&
                resolved.hasFragment())
                FBrowser->scrollToAnchor(resolved.fragment());
            else
                FBrowser->setSource(resolved);
        }
    });
    FBrowser->setSource(GuideUrl());

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FBrowser, 1);
    layout->addWidget(buttons);

    // As tall as the screen allows with room for the window's frame and title bar (at 1366×768 a
    // taller window put its title bar above the screen's top), wide enough for the pictures.
    QSize size(760, 700);
    // With 1366×728 available the limit is 1326×628, giving 760×628.
    if (const QScreen* screen = parent ? parent->screen() : this->screen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(40, 100));
    resize(size);
}

TGuideWindow* TGuideWindow::ShowGuide(QWidget* parent, std::function<void(const QUrl&)> opener)
{
    // Turns null when closing deletes the window; while it lives, a later call's parent and opener
    // are ignored.
    static QPointer<TGuideWindow> window;
    if (!window) {
        window = new TGuideWindow(std::move(opener), parent);
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
