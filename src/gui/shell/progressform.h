#pragma once

#include "core/common/progress.h"

#include <QDialog>

#include <cstdint>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The one shared progress window of every long operation. It is application-modal, stays on top and
// cannot be closed by the user; the operation that made it frees it (use TProgressFormHolder, which
// does so on every path). At most one exists at a time: Current() returns it, or nullptr.
//
// The core reports very often (once per tried pair), so IncreasePartsCompleted and SetPartsCompleted
// mostly only count: the clock is read once per stride of calls (the stride doubles while calls come
// faster than one per millisecond, halves when they are slow, and starts again at 1 with a new title or
// total), and the bar is updated and pending events pass at most once per PumpIntervalMs.
class TProgressForm : public QDialog, public TProgress
{
    Q_OBJECT

public:
    static constexpr std::int64_t PumpIntervalMs = 50;

    // Milliseconds of a monotonic clock, and what lets pending events pass; both replaceable for tests.
    using TClock = std::function<std::int64_t()>;
    using TEventPump = std::function<void()>;

    // Raises EZebError("TProgressForm.Create(...)") when another progress window exists.
    explicit TProgressForm(QWidget* owner = nullptr);
    ~TProgressForm() override;

    static TProgressForm* Current();

    void SetTitle(const QString& title) override;
    void SetTotalParts(std::int64_t total) override;
    void SetPartsCompleted(std::int64_t done) override;
    void IncreasePartsCompleted(std::int64_t n) override;

    std::int64_t ProTotalParts() const { return FTotal; }
    std::int64_t ProPartsComplete() const { return FDone; }
    int ProPercent() const;
    QString Title() const;

    // Offers the button "停止优化" under the bar (hidden by default), for a division whose exchange
    // trips may end early. A click, delivered while the operation lets events pass, makes
    // StopRequested true from then on and disables the button; a new window starts not stopped.
    void SetStopOffered(bool on);
    bool StopOffered() const;
    bool StopRequested() const override { return FStopRequested; }
    // What a click on "停止优化" does.
    void RequestStop();

    // The 100 ms timer that advances the bar by one part per tick and wraps to 0 after the last part;
    // for work that cannot count its parts. Off by default.
    void SetTimerEnabled(bool on);
    bool TimerEnabled() const;

    // Shows the window and lets it paint once.
    void ShowAndPaint();

    void SetClock(TClock clock);
    void SetEventPump(TEventPump pump);

    // The bar shows ProPartsComplete as of the last pump (or explicit refresh).
    int BarValue() const;

public slots:
    void reject() override; // Escape does not close it

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CountCall();
    void Pump(std::int64_t now);
    void RefreshBar();
    void Centre();

    QLabel* FTitleLabel;
    QProgressBar* FBar;
    QPushButton* FStopButton;
    bool FStopRequested = false;
    QTimer* FTimer;
    std::int64_t FTotal = 100;
    std::int64_t FDone = 0;
    std::int64_t FLastPump = 0;
    std::int64_t FLastCheck = 0;
    int FCheckStride = 1;
    int FCallsSinceCheck = 0;
    TClock FClock;
    TEventPump FEventPump;
};

// Makes the progress window, shows it with a title and a total, and frees it when the scope ends,
// whatever path leaves it.
class TProgressFormHolder
{
public:
    // A window that is not application-modal leaves its owner's title bar answering (the owner is
    // disabled instead), so that closing the owner can be asked about while the work runs.
    TProgressFormHolder(QWidget* owner, const QString& title, std::int64_t total = 100,
                        Qt::WindowModality modality = Qt::ApplicationModal);
    ~TProgressFormHolder();
    TProgressFormHolder(const TProgressFormHolder&) = delete;
    TProgressFormHolder& operator=(const TProgressFormHolder&) = delete;

    TProgressForm* Form() const { return FForm; }
    TProgressForm* operator->() const { return FForm; }

private:
    TProgressForm* FForm;
};
