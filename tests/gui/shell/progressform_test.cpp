/*
 * Drives the progress window with a fake clock and a fake event pump, so that throttling can be
 * checked without waiting for real time. A test either makes the form directly or goes through
 * TProgressFormHolder, which shows the window and frees it at the end of its scope. Just one
 * window may exist at a time, reachable through TProgressForm::Current(), so a test must let go of
 * its window before another is made. Reports of finished parts come in through SetPartsCompleted
 * and IncreasePartsCompleted; now and then one of them runs the pump, and that is when a click on
 * the stop button gets through.
 */
#include "gui/shell/progressform.h"

#include "core/common/zeberror.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <stdexcept>

class TProgressFormTest : public QObject
{
    Q_OBJECT

private slots:
    void throttlesEventsByClock_data();
    void throttlesEventsByClock();
    void holderShowsAndFrees();
    void onlyOneAtATime();
    void userCannotClose();
    void timerWraps();
    void percentAndClamping();
    void newTitleStartsAnEmptyBar();
    void stopClickArrivesDuringThePump_data();
    void stopClickArrivesDuringThePump();
    void stopIsHiddenUnlessOffered();
};

void TProgressFormTest::throttlesEventsByClock_data()
{
    QTest::addColumn<int>("calls");
    QTest::addColumn<int>("msPerCall");
    // An exact count, while maxClockReads is only an upper limit.
    QTest::addColumn<int>("pumps");
    QTest::addColumn<int>("maxClockReads");
    // A fast run: a thousand calls a millisecond let events pass only every 50 ms of work.
    QTest::newRow("1000 calls over 1 s") << 1000 << 1 << 20 << 1000;
    // The clock stands still here, so no pass is due; at most 201 reads for 100000 calls means
    // roughly one read per 500 calls.
    QTest::newRow("100000 calls within 1 ms") << 100000 << 0 << 0 << 200;
    // Slow parts each let the window repaint.
    QTest::newRow("10 calls of 60 ms") << 10 << 60 << 10 << 10;
}

void TProgressFormTest::throttlesEventsByClock()
{
    QFETCH(int, calls);
    QFETCH(int, msPerCall);
    QFETCH(int, pumps);
    QFETCH(int, maxClockReads);
    // Time moves only when the loops below add to it, which makes the number of passes exact: 1000
    // calls of 1 ms give 1000 / 50 = 20.
    std::int64_t now = 1000;
    int pumped = 0;
    int clockReads = 0;
    TProgressForm form;
    form.SetTotalParts(calls);
    form.SetClock([&now, &clockReads] {
        ++clockReads;
        return now;
    });
    form.SetEventPump([&pumped] { ++pumped; });

    for (int i = 0; i < calls; ++i) {
        // Time advances before the report, so a call of 60 ms already finds the 50 ms interval
        // over and pumps at once.
        now += msPerCall;
        form.IncreasePartsCompleted(1);
    }
    QCOMPARE(pumped, pumps);
    // Fast calls read the clock only once per stride of calls.
    QVERIFY2(clockReads <= maxClockReads + 1, qPrintable(QString::number(clockReads)));
    QCOMPARE(form.ProPartsComplete(), std::int64_t(calls));
    // The bar is checked only in rows where events passed. 10000 is the full bar, so it counts in
    // hundredths of a percent.
    if (pumps > 0)
        QCOMPARE(form.BarValue(), 10000);

    // A new phase starts reading the clock at every call again; SetPartsCompleted is throttled the same way.
    form.SetTotalParts(100);
    pumped = 0;
    // In the rows that pumped, the last pass was at the current time. These 49 steps of 1 ms stay
    // just under the interval, and the single step after the loop makes it 50.
    for (int i = 0; i < 49; ++i) {
        ++now;
        form.SetPartsCompleted(i);
    }
    now += 1;
    // The value is absolute and may go down: the loop ended at 48, and 7 replaces it.
    form.SetPartsCompleted(7);
    QCOMPARE(pumped, 1);
    QCOMPARE(form.ProPartsComplete(), std::int64_t(7));
}

void TProgressFormTest::holderShowsAndFrees()
{
    QWidget owner;
    owner.show();
    {
        TProgressFormHolder holder(&owner, QStringLiteral("正在分班..."), 40);
        QCOMPARE(TProgressForm::Current(), holder.Form());
        QVERIFY(holder->isVisible());
        // The default when no modality is passed to the holder.
        QCOMPARE(holder->windowModality(), Qt::ApplicationModal);
        QCOMPARE(holder->Title(), QStringLiteral("正在分班..."));
        QCOMPARE(holder->ProTotalParts(), std::int64_t(40));
        QVERIFY(holder->findChild<QProgressBar*>(QStringLiteral("partsProgressBar")));
    }
    // The holder's scope has ended, so the window must already be gone, not merely hidden.
    QCOMPARE(TProgressForm::Current(), nullptr);

    // An error leaving the operation frees it as well.
    try {
        TProgressFormHolder holder(&owner, QStringLiteral("正在创建任务..."));
        // Unwinding destroys the holder before the handler is entered.
        throw std::runtime_error("failed");
    } catch (const std::runtime_error&) {
    }
    QCOMPARE(TProgressForm::Current(), nullptr);
}

void TProgressFormTest::onlyOneAtATime()
{
    TProgressForm first;
    // The constructor itself throws, and the failed attempt must leave the first window registered
    // as the current one.
    QVERIFY_THROWS_EXCEPTION(EZebError, TProgressForm second);
    QCOMPARE(TProgressForm::Current(), &first);
}

void TProgressFormTest::userCannotClose()
{
    TProgressFormHolder holder(nullptr, QStringLiteral("进行状态"));
    QVERIFY(!(holder->windowFlags() & Qt::WindowCloseButtonHint));
    // close() returns false when the window refuses the close event, so this covers closing by any
    // route that sends one, not just the missing button.
    QVERIFY(!holder->close());
    QTest::keyClick(holder.Form(), Qt::Key_Escape);
    QVERIFY(holder->isVisible());
    QCOMPARE(TProgressForm::Current(), holder.Form());
}

void TProgressFormTest::timerWraps()
{
    TProgressForm form;
    QCOMPARE(form.ProTotalParts(), std::int64_t(100));
    QVERIFY(!form.TimerEnabled());
    form.SetTotalParts(2);
    form.SetPartsCompleted(2);
    // The bar is full at 2 of 2, so the first tick has to wrap to 0 and the next one counts to 1.
    // This uses the real timer; QTRY_COMPARE runs the event loop until the value appears.
    form.SetTimerEnabled(true);
    QTRY_COMPARE(form.ProPartsComplete(), std::int64_t(0));
    QTRY_COMPARE(form.ProPartsComplete(), std::int64_t(1));
    form.SetTimerEnabled(false);
}

// A phase that ends full and a next one under another title: the new title never shows the last
// phase's "100%"; the same title again keeps the bar.
void TProgressFormTest::newTitleStartsAnEmptyBar()
{
    TProgressForm form;
    // An empty pump keeps the reports from running the application's events during the test.
    form.SetEventPump([] {});
    form.SetTitle(QStringLiteral("正在自动分班,请稍候..."));
    form.SetTotalParts(10);
    form.SetPartsCompleted(10);
    form.SetTitle(QStringLiteral("正在自动分班,请稍候..."));
    QCOMPARE(form.ProPercent(), 100);
    form.SetTitle(QStringLiteral("正在精细优化,请稍候..."));
    QCOMPARE(form.ProPartsComplete(), std::int64_t(0));
    QCOMPARE(form.BarValue(), 0);
    QCOMPARE(form.findChild<QProgressBar*>(QStringLiteral("partsProgressBar"))->format(),
             QStringLiteral("0%"));
}

void TProgressFormTest::percentAndClamping()
{
    TProgressForm form;
    form.SetEventPump([] {});
    form.SetTotalParts(3);
    form.SetPartsCompleted(1);
    QCOMPARE(form.ProPercent(), 33);
    // 1 + 10 would be 11 of 3; the count stops at the total.
    form.IncreasePartsCompleted(10);
    QCOMPARE(form.ProPartsComplete(), std::int64_t(3));
    QCOMPARE(form.ProPercent(), 100);
    // With no parts at all the percentage is 0, not a division by zero.
    form.SetTotalParts(0);
    QCOMPARE(form.ProPercent(), 0);
}

void TProgressFormTest::stopClickArrivesDuringThePump_data()
{
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("mouse") << false;
    QTest::newRow("space key") << true;
}

void TProgressFormTest::stopClickArrivesDuringThePump()
{
    QFETCH(bool, byKeyboard);
    QWidget owner;
    owner.show();
    std::int64_t now = 0;
    {
        TProgressFormHolder holder(&owner, QStringLiteral("正在自动分班,请稍候..."), 1000);
        TProgressForm* form = holder.Form();
        form->SetClock([&now] { return now; });
        int pumps = 0;
        // Counts the passes and also delivers the queue, because the posted click has to reach the
        // button.
        form->SetEventPump([&pumps] {
            ++pumps;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        });
        form->SetStopOffered(true);
        QVERIFY(form->StopOffered());
        QVERIFY(!form->StopRequested());
        auto* stop = form->findChild<QPushButton*>(QStringLiteral("stopButton"));
        QVERIFY(stop);
        QVERIFY(stop->isVisible());
        QCOMPARE(stop->text(), QStringLiteral("停止优化"));
        QApplication::setActiveWindow(form);
        // This wait runs the event loop, so it must come before the click is posted, or the click
        // would be delivered too early.
        QVERIFY(QTest::qWaitForWindowActive(form));

        // The user's click waits in the queue while the core works; it arrives when the window
        // lets events pass.
        const QPoint centre = stop->rect().center();
        if (byKeyboard) {
            stop->setFocus();
            // Posted, not sent: QTest::keyClick would deliver the key at once and bypass the pump.
            // The queue takes ownership of the event.
            QCoreApplication::postEvent(
                stop, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")));
            QCoreApplication::postEvent(
                stop, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")));
        } else {
            const QPointF global = stop->mapToGlobal(QPointF(centre));
            QCoreApplication::postEvent(stop,
                                        new QMouseEvent(QEvent::MouseButtonPress, QPointF(centre), global,
                                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
            // No button is held any more once the left one is released, hence NoButton as the
            // state.
            QCoreApplication::postEvent(stop,
                                        new QMouseEvent(QEvent::MouseButtonRelease, QPointF(centre), global,
                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        }
        // Reports within the pump interval only count.
        pumps = 0;
        // The clock has not moved, so no interval can have passed and the click stays in the
        // queue.
        for (int i = 0; i < 10; ++i)
            form->IncreasePartsCompleted(1);
        QCOMPARE(pumps, 0);
        QVERIFY(!form->StopRequested());
        // The clock is read once per stride of reports; the first pass of events delivers the click.
        now += TProgressForm::PumpIntervalMs;
        // The limit of 4096 ends the loop even if the pump never runs; the comparison below then
        // fails instead of the test hanging.
        for (int i = 0; i < 4096 && pumps == 0; ++i)
            form->IncreasePartsCompleted(1);
        QCOMPARE(pumps, 1);
        QVERIFY(form->StopRequested());
        // Once taken, the request cannot be made twice: the button is disabled and its text says
        // that stopping is under way.
        QVERIFY(!stop->isEnabled());
        QCOMPARE(stop->text(), QStringLiteral("正在停止…"));
        // It stays stopped for the rest of the operation.
        now += TProgressForm::PumpIntervalMs;
        for (int i = 0; i < 4096 && pumps == 1; ++i)
            form->IncreasePartsCompleted(1);
        QVERIFY(form->StopRequested());
    }
    // The next operation's window starts afresh.
    TProgressFormHolder next(&owner, QStringLiteral("进行状态"));
    QVERIFY(!next->StopRequested());
    QVERIFY(!next->StopOffered());
}

void TProgressFormTest::stopIsHiddenUnlessOffered()
{
    TProgressFormHolder holder(nullptr, QStringLiteral("进行状态"));
    auto* stop = holder->findChild<QPushButton*>(QStringLiteral("stopButton"));
    QVERIFY(stop);
    QVERIFY(!stop->isVisible());
    // Enter does not press it, even when it is offered and has the focus.
    holder->SetStopOffered(true);
    QVERIFY(stop->isVisible());
    QTest::keyClick(holder.Form(), Qt::Key_Return);
    QVERIFY(!holder->StopRequested());
    // Withdrawing the offer hides the button and does not count as a request to stop.
    holder->SetStopOffered(false);
    QVERIFY(!stop->isVisible());
    QVERIFY(!holder->StopRequested());
}

QTEST_MAIN(TProgressFormTest)
#include "progressform_test.moc"
