/*
 * Shows a progress window while a long operation runs on the GUI thread, and keeps it responsive
 * by letting events pass from inside the operation's own progress calls. Count reports change only
 * the counters and then go through CountCall, which decides when to read the clock; Pump redraws
 * the bar and runs the event pump. A stop click is handled while events pass and only raises a
 * flag, which the operation has to poll. A file-level pointer holds the live window, set by the
 * constructor and cleared by the destructor.
 */
#include "gui/shell/progressform.h"

#include "core/common/zeberror.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace {

TProgressForm* TheProgressForm = nullptr;

// The bar runs over a fixed range so that totals beyond int still show.
constexpr int BarRange = 10000;
// The clock is read at least once per this many calls.
constexpr int MaxCheckStride = 1024;

std::int64_t SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

TProgressForm::TProgressForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      FTitleLabel(new QLabel(QStringLiteral("进行状态"), this)), FBar(new QProgressBar(this)),
      FStopButton(new QPushButton(QStringLiteral("停止优化"), this)), FTimer(new QTimer(this)),
      FClock(&SteadyMs), FEventPump([] { QCoreApplication::processEvents(QEventLoop::AllEvents); })
{
    // Checked before registering: a constructor that throws runs no destructor, so the window
    // already registered stays the current one.
    if (TheProgressForm)
        throw EZebError(QStringLiteral("TProgressForm.Create(%1)").arg(TheProgressForm->Title()));
    TheProgressForm = this;

    setObjectName(QStringLiteral("progressDialog"));
    setWindowTitle(QStringLiteral("进行状态"));
    setWindowModality(Qt::ApplicationModal);

    FTitleLabel->setObjectName(QStringLiteral("titleLabel"));
    QFont bold = FTitleLabel->font();
    bold.setBold(true);
    FTitleLabel->setFont(bold);
    FTitleLabel->setAlignment(Qt::AlignCenter);
    FTitleLabel->setWordWrap(true);

    FBar->setObjectName(QStringLiteral("partsProgressBar"));
    FBar->setRange(0, BarRange);
    FBar->setValue(0);
    FBar->setTextVisible(true);
    FBar->setMinimumWidth(FBar->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 48);

    FStopButton->setObjectName(QStringLiteral("stopButton"));
    // Enter pressed by chance must not end the run: the button answers a click or the space key.
    FStopButton->setAutoDefault(false);
    FStopButton->hide();
    connect(FStopButton, &QPushButton::clicked, this, &TProgressForm::RequestStop);

    FTimer->setObjectName(QStringLiteral("partsTimer"));
    FTimer->setInterval(100);
    connect(FTimer, &QTimer::timeout, this, [this] {
        // With a total of 100, a count of 99 goes to 100 and the next tick wraps to 0. With a
        // total of 0 the count stays at 0.
        FDone = FDone + 1 > FTotal ? 0 : FDone + 1;
        RefreshBar();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 22);
    layout->setSpacing(12);
    layout->addWidget(FTitleLabel);
    layout->addWidget(FBar);
    layout->addWidget(FStopButton, 0, Qt::AlignHCenter);
    // Ties the window to its layout's size hint, so it follows when the stop button appears or
    // disappears.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Starting both stamps at the present makes the first pump interval run from creation; left at
    // 0, the first report would pump at once.
    FLastPump = FLastCheck = FClock();
}

TProgressForm::~TProgressForm()
{
    if (TheProgressForm == this)
        TheProgressForm = nullptr;
}

TProgressForm* TProgressForm::Current()
{
    return TheProgressForm;
}

void TProgressForm::SetTitle(const QString& title)
{
    // Another title is another phase: its bar starts empty, never showing the last phase's end.
    if (title != FTitleLabel->text())
        FDone = 0;
    FTitleLabel->setText(title);
    // The new phase may report at another pace, so the stride is learned afresh. The pump below
    // runs at once, to show the title even if the first report is long in coming.
    FCheckStride = 1;
    Pump(FClock());
}

QString TProgressForm::Title() const
{
    return FTitleLabel->text();
}

void TProgressForm::SetTotalParts(std::int64_t total)
{
    // The total is never negative, which the clamps on the count rely on. A count above a new
    // total is cut to it: 80 done with a new total of 50 becomes 50. No events pass here.
    FTotal = std::max<std::int64_t>(total, 0);
    FDone = std::min(FDone, FTotal);
    FCheckStride = 1;
    RefreshBar();
}

void TProgressForm::SetPartsCompleted(std::int64_t done)
{
    FDone = std::clamp<std::int64_t>(done, 0, FTotal);
    CountCall();
}

void TProgressForm::IncreasePartsCompleted(std::int64_t n)
{
    // A negative n moves the count back, but not below 0.
    FDone = std::clamp<std::int64_t>(FDone + n, 0, FTotal);
    CountCall();
}

int TProgressForm::ProPercent() const
{
    // Rounds down, so 199 of 200 parts give 99 and 100 appears only when all parts are done. A
    // total of 0 gives 0.
    return FTotal > 0 ? static_cast<int>(FDone * 100 / FTotal) : 0;
}

void TProgressForm::SetStopOffered(bool on)
{
    FStopButton->setVisible(on);
    // Focus lets the space key press the button. After a stop request the button is disabled, so
    // focus is not moved to it.
    if (on && !FStopRequested)
        FStopButton->setFocus();
    // The window grows or shrinks by the button; it stays centred on its owner.
    if (isVisible())
        Centre();
}

bool TProgressForm::StopOffered() const
{
    // Asks for the button's own hidden flag: isVisible would also be false while the window itself
    // is not yet shown.
    return !FStopButton->isHidden();
}

void TProgressForm::RequestStop()
{
    // Nothing is interrupted here; the work ends when the operation next reads the flag and acts
    // on it. Nothing in this class resets it.
    FStopRequested = true;
    FStopButton->setEnabled(false);
    FStopButton->setText(QStringLiteral("正在停止…"));
}

void TProgressForm::SetTimerEnabled(bool on)
{
    if (on)
        FTimer->start();
    else
        FTimer->stop();
}

bool TProgressForm::TimerEnabled() const
{
    return FTimer->isActive();
}

void TProgressForm::Centre()
{
    // The size must be settled first, because the move below uses the centre of rect().
    adjustSize();
    if (QWidget* owner = parentWidget())
        move(owner->window()->geometry().center() - rect().center());
}

void TProgressForm::ShowAndPaint()
{
    Centre();
    show();
    Pump(FClock());
}

void TProgressForm::SetClock(TClock clock)
{
    FClock = std::move(clock);
    // The new clock may count from another origin, so stamps taken from the old one cannot be
    // compared with it.
    FLastPump = FLastCheck = FClock();
    FCheckStride = 1;
    FCallsSinceCheck = 0;
}

void TProgressForm::SetEventPump(TEventPump pump)
{
    FEventPump = std::move(pump);
}

int TProgressForm::BarValue() const
{
    return FBar->value();
}

void TProgressForm::reject() {}

void TProgressForm::closeEvent(QCloseEvent* event)
{
    // Only the operation that made the window ends it, by freeing it.
    event->ignore();
}

void TProgressForm::CountCall()
{
    if (++FCallsSinceCheck < FCheckStride)
        return;
    FCallsSinceCheck = 0;
    const std::int64_t now = FClock();
    const std::int64_t sinceCheck = now - FLastCheck;
    FLastCheck = now;
    // A gap of 1 to 4 ms keeps the stride, so it does not swing at each reading. With calls 0.1 ms
    // apart, strides 1, 2 and 4 read about 0 ms and double, while 16 spans 1 to 2 ms and stays.
    if (sinceCheck < 1 && FCheckStride < MaxCheckStride)
        FCheckStride *= 2;
    else if (sinceCheck > 4 && FCheckStride > 1)
        FCheckStride /= 2;
    if (now - FLastPump >= PumpIntervalMs)
        Pump(now);
}

void TProgressForm::Pump(std::int64_t now)
{
    // Stamped before events pass, so a report made from an event handler does not pump again
    // straight away.
    FLastPump = now;
    RefreshBar();
    FEventPump();
}

void TProgressForm::RefreshBar()
{
    // Computed in double because the count times BarRange could exceed 64 bits. One part of 3
    // gives a bar value of 3333 and the text 33%.
    const int value = FTotal > 0 ? static_cast<int>(static_cast<double>(FDone) * BarRange / FTotal) : 0;
    FBar->setValue(value);
    FBar->setFormat(QStringLiteral("%1%").arg(ProPercent()));
}

TProgressFormHolder::TProgressFormHolder(QWidget* owner, const QString& title, std::int64_t total,
                                         Qt::WindowModality modality)
    : FForm(new TProgressForm(owner))
{
    // Set before the window is shown, since Qt does not apply a new modality to a visible window.
    // The total and count come before the title because SetTitle already pumps.
    FForm->setWindowModality(modality);
    FForm->SetTotalParts(total);
    FForm->SetPartsCompleted(0);
    FForm->SetTitle(title);
    FForm->ShowAndPaint();
}

TProgressFormHolder::~TProgressFormHolder()
{
    // Deleted at once rather than later, so that the next operation can create its window
    // immediately.
    delete FForm;
}
