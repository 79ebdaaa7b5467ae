#include "ui/sessionbridge.h"

#include <QGuiApplication>
#include <QSessionManager>

namespace tandrel {

SessionBridge::SessionBridge(QGuiApplication& app, std::function<bool()> queryEndSession)
    : queryEndSession_(std::move(queryEndSession)) {
    // The manager is valid only while the signal is delivered.
    connect(&app, &QGuiApplication::commitDataRequest, this, &SessionBridge::commitDataRequested,
            Qt::DirectConnection);
}

void SessionBridge::commitDataRequested(QSessionManager& manager) {
    if (!queryEndSession_()) manager.cancel();
}

}  // namespace tandrel
