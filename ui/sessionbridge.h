#pragma once

#include <QObject>
#include <functional>

class QGuiApplication;
class QSessionManager;

namespace tandrel {

// Hands the desktop session's end-of-session request to the core and refuses it when the
// core says so (the core's WMQueryEndSession returns false).
class SessionBridge : public QObject {
public:
    SessionBridge(QGuiApplication& app, std::function<bool()> queryEndSession);

private:
    void commitDataRequested(QSessionManager& manager);

    std::function<bool()> queryEndSession_;
};

}  // namespace tandrel
