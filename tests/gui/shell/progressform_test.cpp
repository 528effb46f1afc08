#include "shell/progressform.h"

#include "common/zeberror.h"

#include <QProgressBar>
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
};

void TProgressFormTest::throttlesEventsByClock_data()
{
    QTest::addColumn<int>("calls");
    QTest::addColumn<int>("msPerCall");
    QTest::addColumn<int>("pumps");
    QTest::addColumn<int>("maxClockReads");
    // A fast run: a thousand calls a millisecond let events pass only every 50 ms of work.
    QTest::newRow("1000 calls over 1 s") << 1000 << 1 << 20 << 1000;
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
        now += msPerCall;
        form.IncreasePartsCompleted(1);
    }
    QCOMPARE(pumped, pumps);
    // Fast calls read the clock only once per stride of calls.
    QVERIFY2(clockReads <= maxClockReads + 1, qPrintable(QString::number(clockReads)));
    QCOMPARE(form.ProPartsComplete(), std::int64_t(calls));
    if (pumps > 0)
        QCOMPARE(form.BarValue(), 10000);

    // A new phase starts reading the clock at every call again; SetPartsCompleted is throttled the same way.
    form.SetTotalParts(100);
    pumped = 0;
    for (int i = 0; i < 49; ++i) {
        ++now;
        form.SetPartsCompleted(i);
    }
    now += 1;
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
        QCOMPARE(holder->windowModality(), Qt::ApplicationModal);
        QCOMPARE(holder->Title(), QStringLiteral("正在分班..."));
        QCOMPARE(holder->ProTotalParts(), std::int64_t(40));
        QVERIFY(holder->findChild<QProgressBar*>(QStringLiteral("partsProgressBar")));
    }
    QCOMPARE(TProgressForm::Current(), nullptr);

    // An error leaving the operation frees it as well.
    try {
        TProgressFormHolder holder(&owner, QStringLiteral("正在创建任务..."));
        throw std::runtime_error("failed");
    } catch (const std::runtime_error&) {
    }
    QCOMPARE(TProgressForm::Current(), nullptr);
}

void TProgressFormTest::onlyOneAtATime()
{
    TProgressForm first;
    QVERIFY_THROWS_EXCEPTION(EZebError, TProgressForm second);
    QCOMPARE(TProgressForm::Current(), &first);
}

void TProgressFormTest::userCannotClose()
{
    TProgressFormHolder holder(nullptr, QStringLiteral("进行状态"));
    QVERIFY(!(holder->windowFlags() & Qt::WindowCloseButtonHint));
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
    form.SetTimerEnabled(true);
    QTRY_COMPARE(form.ProPartsComplete(), std::int64_t(0));
    QTRY_COMPARE(form.ProPartsComplete(), std::int64_t(1));
    form.SetTimerEnabled(false);
}

void TProgressFormTest::percentAndClamping()
{
    TProgressForm form;
    form.SetEventPump([] {});
    form.SetTotalParts(3);
    form.SetPartsCompleted(1);
    QCOMPARE(form.ProPercent(), 33);
    form.IncreasePartsCompleted(10);
    QCOMPARE(form.ProPartsComplete(), std::int64_t(3));
    QCOMPARE(form.ProPercent(), 100);
    form.SetTotalParts(0);
    QCOMPARE(form.ProPercent(), 0);
}

QTEST_MAIN(TProgressFormTest)
#include "progressform_test.moc"
