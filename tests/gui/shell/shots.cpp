// Writes a picture of every shell dialog and of the refine dialog into the folder given as the only argument,
// for looking at them: QT_QPA_PLATFORM=offscreen gui_shell_shots /tmp/shots
#include "../shotsupport.h"
#include "core/division/ckbook.h"
#include "gui/division/pc0ebookform.h"
#include "gui/shell/messagebox.h"
#include "gui/shell/progressform.h"
#include "gui/shell/stringform.h"
#include "gui/shell/stringsform.h"
#include "gui/shell/textform.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <QElapsedTimer>

#include <cstdio>
#include <functional>

namespace {

using shots::Save;

// Grabs the modal window that action opens, then closes it.
void SaveModal(const QString& name, const std::function<void()>& action)
{
    // The timer has to be started before the action, which does not return until its box is
    // closed; the callback runs inside the box's own event loop. It fires once, after 50 ms, and
    // does nothing if no modal window is up by then.
    QTimer::singleShot(50, [name] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            Save(modal, name);
            // Closing the box is what lets the action return and the next picture begin.
            modal->close();
        }
    });
    action();
}

} // namespace

// Each picture has its own block, so its window is destroyed before the next one is made. The
// progress windows depend on this, since a second one cannot be created while the first exists.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    shots::Begin(app, argc, argv);

    {
        TProgressFormHolder progress(nullptr, QStringLiteral("正在分班..."), 200);
        // 74 of 200 parts, so the picture shows 37%.
        progress->SetPartsCompleted(74);
        // Reports are throttled by the clock, so the window is painted explicitly before it is
        // grabbed.
        progress->ShowAndPaint();
        Save(progress.Form(), QStringLiteral("progress"));
    }
    {
        // Without a total the window counts to 100, and with nothing reported the bar is empty.
        TProgressFormHolder progress(nullptr, QStringLiteral("进行状态"));
        Save(progress.Form(), QStringLiteral("progress-default"));
    }
    {
        TProgressFormHolder progress(nullptr, QStringLiteral("正在自动分班,请稍候..."), 200);
        progress->SetStopOffered(true);
        // 120 of 200 parts is 60%, here with the stop button visible.
        progress->SetPartsCompleted(120);
        progress->ShowAndPaint();
        Save(progress.Form(), QStringLiteral("progress-stop"));
    }
    {
        // Declared before the form that is given it, so it is destroyed after the form.
        TPC0EBook book;
        TFMPC0EBook form(book);
        Save(&form, QStringLiteral("pc0ebook-new"));
    }
    {
        TPC0EBook book;
        book.SetValues(1, 2, 0.5, 1024, 0.0009765625, 0.75, false);
        TFMPC0EBook form(book);
        Save(&form, QStringLiteral("pc0ebook-changed"));
    }
    {
        TTextForm form(QStringLiteral("您有任何建议或评论，请在此给我们留言："),
                       {QStringLiteral("分班结果很均衡，谢谢！")}, TTextForm::TMode::Editable);
        Save(&form, QStringLiteral("text-editable"));
    }
    {
        TTextForm form(QStringLiteral("检查结果"),
                       {QStringLiteral("第3行：姓名为空"), QStringLiteral("第7行：总分不是数字")},
                       TTextForm::TMode::ReadOnly);
        Save(&form, QStringLiteral("text-readonly"));
    }
    {
        TStringForm::TOptions options;
        options.Masked = true;
        // The field starts empty although empty text is not allowed, so this shows the dialog
        // before anything valid has been entered.
        options.EmptyAllowed = false;
        TStringForm form(QStringLiteral("请输入新密码"), QString(), options);
        Save(&form, QStringLiteral("string-password-empty"));
    }
    {
        TStringForm form(QStringLiteral("请输入分班轨数,以逗号间隔,例:3,4,6"), QStringLiteral("6,8,10"), {});
        Save(&form, QStringLiteral("string-tracks"));
    }
    {
        TStringForm::TOptions options;
        options.Choices = {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语"),
                           QStringLiteral("物理"), QStringLiteral("总分")};
        // The starting text is one of the choices, as fits a field restricted to them.
        options.ChoicesOnly = true;
        TStringForm form(QStringLiteral("科目"), QStringLiteral("数学"), options);
        Save(&form, QStringLiteral("string-choices"));
    }
    {
        TStringsForm form(QStringLiteral("请选择"),
                          {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语"),
                           QStringLiteral("物理"), QStringLiteral("总分")});
        Save(&form, QStringLiteral("strings-select"));
    }
    {
        // The same dialog with nothing to choose from.
        TStringsForm form(QStringLiteral("请选择"), {});
        Save(&form, QStringLiteral("strings-empty"));
    }
    {
        TStringsForm form(QStringLiteral("同音姓名"),
                          {QStringLiteral("张伟 / 章玮"), QStringLiteral("李娜 / 李纳")},
                          TStringsForm::TMode::Browse);
        Save(&form, QStringLiteral("strings-browse"));
    }
    // The message boxes are static calls that block and hand back no widget, so they go through
    // SaveModal instead of Save.
    SaveModal(QStringLiteral("box-hint"),
              [] { TMessageBox::Information(nullptr, QStringLiteral("已成功创建分班任务！")); });
    SaveModal(QStringLiteral("box-warning"),
              [] { TMessageBox::Warning(nullptr, QStringLiteral("分班结果导出失败！")); });
    SaveModal(QStringLiteral("box-error"),
              [] { TMessageBox::Error(nullptr, QStringLiteral("ZebClient已有运行实例!")); });
    SaveModal(QStringLiteral("box-question"), [] {
        TMessageBox::Question(
            nullptr, QStringLiteral("是否立即执行自动分班？\n选择'是'立即执行自动分班,选择'否'稍候再执行。"));
    });

    // What the window costs a run that reports once per tried pair.
    {
        // The total equals the number of calls, so the bar runs from empty to full and no report
        // is cut off at the end.
        constexpr std::int64_t calls = 100'000'000;
        TProgressFormHolder progress(nullptr, QStringLiteral("正在分班..."), calls);
        int pumps = 0;
        // Replaces the window's pump with one that is counted but still processes events, so the
        // measured time includes the repainting.
        progress->SetEventPump([&pumps] {
            ++pumps;
            QApplication::processEvents();
        });
        QElapsedTimer clock;
        clock.start();
        // The loop does nothing but report, so the time per call is the cost of the window plus
        // that of the loop itself.
        for (std::int64_t i = 0; i < calls; ++i)
            progress->IncreasePartsCompleted(1);
        const double ns = static_cast<double>(clock.nsecsElapsed());
        // Nanoseconds are divided by the calls for the first figure and by a million for
        // milliseconds: 500,000,000 ns would print as 5.0 ns per call over 500 ms.
        std::printf("IncreasePartsCompleted: %.1f ns per call, %d event passes over %.0f ms\n", ns / calls,
                    pumps, ns / 1e6);
    }
    return 0;
}
