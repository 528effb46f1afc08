#include "gui/shell/look.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <clocale>

namespace {

// Texts of Qt's windows that its Chinese translation lacks (the file dialog's kinds of entry).
class TQtGapTranslator : public QTranslator
{
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 && qstrcmp(context, "QFileSystemModel") != 0)
            return QString();
        static const struct
        {
            const char* Source;
            const char16_t* Text;
        } texts[] = {{"Folder", u"文件夹"},   {"File Folder", u"文件夹"}, {"File", u"文件"},
                     {"%1 File", u"%1 文件"}, {"Drive", u"驱动器"},       {"Shortcut", u"快捷方式"},
                     {"Alias", u"别名"}};
        for (const auto& t : texts)
            if (qstrcmp(sourceText, t.Source) == 0)
                return QString::fromUtf16(t.Text);
        return QString();
    }
};

} // namespace

TChineseSystemLocale::TChineseSystemLocale()
{
    // The C library reads the environment now, as the system set it; a zh_CN locale that this
    // computer does not have then changes nothing there when Qt reads the environment again.
    std::setlocale(LC_ALL, "");
    FHadValue = qEnvironmentVariableIsSet("LC_ALL");
    FOldValue = qgetenv("LC_ALL");
    qputenv("LC_ALL", "zh_CN.UTF-8");
    FHeld = true;
}

void TChineseSystemLocale::Release()
{
    if (!FHeld)
        return;
    // Qt reads the system locale once, on first use.
    (void)QLocale::system().name();
    if (FHadValue)
        qputenv("LC_ALL", FOldValue);
    else
        qunsetenv("LC_ALL");
    FHeld = false;
}

void ApplyZebLook(QApplication& app)
{
    // The interface is Chinese whatever the system's language: Qt's own texts (file dialog, edit
    // menus, standard buttons) too, when Qt's translations are installed.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
    // Asked before the one above (the last installed is asked first); it gives way where it has no text.
    QCoreApplication::installTranslator(new TQtGapTranslator(&app));

    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QPalette palette = QApplication::style()->standardPalette();
    const QColor window(0xEE, 0xF3, 0xF9);
    const QColor button(0xDD, 0xE8, 0xF5);
    const QColor highlight(0x2F, 0x6E, 0xBA);
    const QColor text(0x1B, 0x26, 0x33);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xF4, 0xF8, 0xFC));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, highlight);
    palette.setColor(QPalette::LinkVisited, highlight.darker(120));
    palette.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xF0));
    palette.setColor(QPalette::ToolTipText, text);
    const QColor disabledText(0x8A, 0x94, 0xA0);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0xA8, 0xB8, 0xCC));
    QApplication::setPalette(palette);

    // Keep the platform's size; only make sure the family list reaches a font with Chinese glyphs.
    QFont font = QApplication::font();
    const QString chinese = QStringLiteral("WenQuanYi Micro Hei");
    QStringList families = font.families();
    if (families.isEmpty())
        families << font.family();
    for (const QString& family :
         {QStringLiteral("Noto Sans CJK SC"), chinese, QStringLiteral("Microsoft YaHei")})
        if (!families.contains(family))
            families << family;
    font.setFamilies(families);
    QFont::insertSubstitutions(font.family(), {QStringLiteral("Noto Sans CJK SC"), chinese});
    app.setFont(font);
}
