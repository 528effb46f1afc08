/*
 * Shows either a local HTML page or a page built from text here, and decides what each clicked
 * link does. Load picks the source and records it; clicks arrive in FollowLink, which emits a
 * signal for the new-task and web addresses and opens only local HTML files itself. IsWebAddress
 * serves both sides: it decides whether the built-in page offers a link and whether a clicked one
 * is passed on.
 */
#include "gui/shell/startpage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TStartPage::TStartPage(QWidget* parent) : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("startPageTextBrowser"));
    // With link opening off, QTextBrowser only emits anchorClicked, so FollowLink has the sole say
    // in where a click leads.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(this, &QTextBrowser::anchorClicked, this, &TStartPage::FollowLink);
}

bool IsWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // The host test rejects an address with the right scheme but no server name; schemes such as
    // file or mailto fail before it.
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

QString TStartPage::BuiltInHtml(const QUrl& remotePage, int autoDivideTiming)
{
    QString divideStep;
    switch (autoDivideTiming) {
    case 0:
        divideStep =
            QStringLiteral("<li><b>自动分班</b>：点击“创建分班任务”后程序立即自动分班，任务页上方一行"
                           "写明班数、评价值和用时；</li>");
        break;
    case 1:
        divideStep = QStringLiteral("<li><b>自动分班</b>：点击“创建分班任务”后程序询问是否立即自动分班；"
                                    "选“否”时，稍后点击“自动分班”；</li>");
        break;
    default:
        divideStep = QStringLiteral("<li><b>自动分班</b>：点击“自动分班”，程序自动均衡各班；</li>");
        break;
    }
    // The first placeholder takes the new-task address and the second the whole list item chosen
    // above.
    QString html =
        QStringLiteral(
            "<html><body style=\"margin:24px; font-size:11pt;\">"
            "<p style=\"font-size:17pt;\"><b>欢迎使用智能均衡分班</b></p>"
            "<p>本程序把一个年级的学生分成若干个均衡的平行班：各班的各科平均分、高分段和低分段人数、"
            "男女人数等尽量接近，互斥的学生分在不同的班，预设班级的学生优先满足。</p>"
            "<p style=\"font-size:13pt;\"><a "
            "href=\"%1\"><b>新建任务</b></a>（选择分班轨数，导入学生名单）</p>"
            "<p style=\"font-size:13pt;\"><b>使用步骤</b></p>"
            "<ol>"
            "<li><b>新建任务</b>：点击工具栏的“新建任务”，选择要分的班数；</li>"
            "<li><b>导入名单</b>：选择学生名单工作簿（.xls、.xlsx 或 .csv），核对各列的识别结果；</li>"
            "%2"
            "<li><b>调整</b>：需要时用“高分均衡”“低分均衡”“互斥分散”“优化调节”调整后点击“自动分班”"
            "重新分班，或在“全体学生”页中手工调班；</li>"
            "<li><b>导出结果</b>：点击“导出结果”，把分班名单和结果评估保存为 Excel 工作簿。</li>"
            "</ol>"
            "<p>各项数字的含义、手工调班、任务文件和命令行用法见右上角的“帮助”。</p>")
            .arg(NewTaskAddress(), divideStep);
    // An empty address fails the test, so the paragraph is left out. Both forms of the address are
    // HTML-escaped, because an ampersand or a quote in it would otherwise be read as markup.
    if (IsWebAddress(remotePage))
        html += QStringLiteral("<p>学校主页：<a href=\"%1\">%2</a>（在浏览器中打开）</p>")
                    .arg(QString::fromLatin1(remotePage.toEncoded()).toHtmlEscaped(),
                         remotePage.toDisplayString().toHtmlEscaped());
    html += QStringLiteral("</body></html>");
    return html;
}

void TStartPage::Load(const QString& programFolder, const QString& welcomePage, int autoDivideTiming)
{
    QString file;
    const QFileInfo local(QDir(programFolder).filePath(LocalPageFileName()));
    // An empty folder must be ruled out: QDir takes it as the current directory, and a page lying
    // there by chance would be shown.
    if (!programFolder.isEmpty() && local.isFile()) {
        file = local.absoluteFilePath();
    } else if (!welcomePage.isEmpty()) {
        // fromUserInput also accepts a plain file path. A web address, or a file that does not
        // exist, leaves the name empty and leads to the built-in page.
        const QUrl url = QUrl::fromUserInput(welcomePage);
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            file = url.toLocalFile();
    }
    FShownFile = file;
    if (!file.isEmpty()) {
        // The type is given outright, so the page is read as HTML whatever its suffix.
        setSource(QUrl::fromLocalFile(file), QTextDocument::HtmlResource);
        return;
    }
    // Drops the previous page's address, against which FollowLink would otherwise resolve relative
    // links.
    setSource(QUrl());
    // Strict parsing does not complete the text, so a bare host name without a scheme gets no link
    // on the page.
    setHtml(BuiltInHtml(QUrl(welcomePage, QUrl::StrictMode), autoDivideTiming));
}

void TStartPage::FollowLink(const QUrl& url)
{
    if (url.toString() == NewTaskAddress()) {
        emit NewTaskRequested();
        return;
    }
    if (IsWebAddress(url)) {
        emit OpenUrlRequested(url);
        return;
    }
    // A page of the school's local welcome pages may link to its neighbours; nothing else is followed.
    const QUrl resolved = source().resolved(url);
    // From a page in a folder, a link to "b.htm" resolves to that file beside it and opens if it
    // exists. Other file types are ignored without a message. FShownFile keeps naming the page
    // Load chose.
    if (resolved.isLocalFile() && QFileInfo(resolved.toLocalFile()).isFile()) {
        const QString suffix = QFileInfo(resolved.toLocalFile()).suffix().toLower();
        if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
            setSource(resolved, QTextDocument::HtmlResource);
    }
}
