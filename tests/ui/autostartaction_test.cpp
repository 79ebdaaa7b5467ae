/*
 * Triggers the checkable autostart action and checks that its tick agrees with the entry file: on
 * once the file is written, off once it is removed, and off when writing fails.
 */
#include <QAction>
#include <QDir>
#include <QTest>

#include <cstdlib>

#include "tests/fakes/scripteddialogs.h"
#include "tests/fakes/tempdir.h"
#include "ui/autostartaction.h"

namespace tandrel {

class AutostartActionTest : public QObject {
    Q_OBJECT

private slots:
    void theTickFollowsTheEntry() {
        test::TempDir dir;
        // The entry lies below XDG_CONFIG_HOME, so the variable is set before the action is
        // created, and the user's real entry stays untouched.
        setenv("XDG_CONFIG_HOME", (dir / "konfig").c_str(), 1);
        const std::string entry = dir / "konfig/autostart/tandrel.desktop";
        test::ScriptedDialogs dialogs;
        QObject owner;
        QAction* action = createAutostartAction(&owner, dialogs);
        QCOMPARE(action->text(), QString("Beim &Anmelden starten"));
        QVERIFY(action->isCheckable());
        QVERIFY(!action->isChecked());

        action->trigger();
        QVERIFY(action->isChecked());
        QVERIFY(test::fileExists(entry));
        action->trigger();
        QVERIFY(!action->isChecked());
        QVERIFY(!test::fileExists(entry));
        QVERIFY(dialogs.shown().empty());

        // A folder in the way of the entry: the failure is shown and the tick stays off.
        QDir().mkpath(QString::fromStdString(entry + ".neu"));
        // The folder has the entry's name with .neu appended, so writing fails there although the
        // entry's own path is free. The message still has to name the entry.
        action->trigger();
        QVERIFY(!action->isChecked());
        const auto shown = dialogs.shown();
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(shown[0].kind, std::string("error"));
        QVERIFY(shown[0].text.find(entry) != std::string::npos);
        unsetenv("XDG_CONFIG_HOME");
    }
};

}  // namespace tandrel

QTEST_MAIN(tandrel::AutostartActionTest)
#include "autostartaction_test.moc"
