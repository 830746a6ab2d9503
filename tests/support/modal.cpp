/*
 * Polls every 10 ms from the event loop that exec() runs, and stops before act, so act runs once.
 */
#include "modal.h"
#include <QApplication>
#include <QTimer>

void whenModal(std::function<void(QWidget *)> act)
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            poll->stop();
            poll->deleteLater();
            act(w);
        }
    });
    poll->start();
}
