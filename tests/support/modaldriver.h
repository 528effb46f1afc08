#pragma once

#include "gui/shell/progressform.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

// Answers the modal windows a widget test opens: message boxes by the queued answers (Ok when none
// is queued and the box has it), other dialogs by the queued steps. Anything else is recorded in
// Unexpected and rejected, so that a test never hangs on a window it did not expect.
class TModalDriver : public QObject
{
public:
    TModalDriver()
    {
        FTimer.setInterval(5);
        connect(&FTimer, &QTimer::timeout, this, &TModalDriver::Poll);
        FTimer.start();
    }

    QList<QMessageBox::StandardButton> Answers;
    QList<std::function<void(QWidget*)>> Steps;
    QStringList Unexpected;

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || qobject_cast<TProgressForm*>(modal) || modal->property("zebDriven").toBool())
            return;
        modal->setProperty("zebDriven", true);
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            QMessageBox::StandardButton answer = QMessageBox::Ok;
            if (!Answers.isEmpty())
                answer = Answers.takeFirst();
            else if (!(box->standardButtons() & QMessageBox::Ok))
                Unexpected << box->text();
            box->done(answer);
            return;
        }
        if (Steps.isEmpty()) {
            Unexpected << QString::fromLatin1(modal->metaObject()->className());
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            return;
        }
        Steps.takeFirst()(modal);
    }

    QTimer FTimer;
};

// Waits for the modal window of type T that an action opens, then runs drive on it once. Other
// modal windows are left alone.
template <typename T> void WhenModalOpens(std::function<void(T*)> drive)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, drive] {
        if (auto* modal = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            drive(modal);
        }
    });
    poll->start();
}
