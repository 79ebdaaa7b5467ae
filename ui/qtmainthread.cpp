/*
 * Posts calls through an object moved to the application's thread, so the QCoreApplication must
 * exist first; post returns before its call runs.
 */
#include "ui/qtmainthread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace tandrel {

QtMainThread::QtMainThread() : receiver_(new QObject) {
    receiver_->moveToThread(QCoreApplication::instance()->thread());
}

QtMainThread::~QtMainThread() {
    delete receiver_;
}

void QtMainThread::post(std::function<void()> call) {
    QMetaObject::invokeMethod(receiver_, std::move(call), Qt::QueuedConnection);
}

}  // namespace tandrel
