#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QSet>

#include "ui/runnotifier.h"

namespace tandrel {

// Desktop messages through the freedesktop notification service on the session bus, which
// every desktop offers, with or without a tray. Without the service nothing is shown.
class FreedesktopNotifier : public QObject, public DesktopNotifier {
    Q_OBJECT

public:
    explicit FreedesktopNotifier(const QDBusConnection& bus);
    void notify(const QString& summary, const QString& body) override;

private slots:
    void actionInvoked(uint id, const QString& action);

private:
    QDBusConnection bus_;
    QSet<uint> shown_;  // ours; other programs' messages are not our business
};

}  // namespace tandrel
