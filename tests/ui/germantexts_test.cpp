/*
 * Runs installGermanQtTexts once on the application object, then reads button, key and menu texts
 * back from live Qt objects; every case depends on that one call.
 */
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "ui/qttranslations.h"

namespace tandrel {

// Qt's own texts in the program's windows: buttons, key names, edit menus.
class GermanTextsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(installGermanQtTexts(*QCoreApplication::instance())); }

    void standardButtonsSayGerman() {
        const std::pair<QMessageBox::StandardButton, QString> cases[] = {
            {QMessageBox::Cancel, "Abbrechen"},  {QMessageBox::Retry, "Wiederholen"},
            {QMessageBox::Ignore, "Ignorieren"}, {QMessageBox::Yes, "Ja"},
            {QMessageBox::No, "Nein"},           {QMessageBox::Save, "Speichern"},
        };
        for (const auto& [standard, text] : cases) {
            QMessageBox box;
            box.setStandardButtons(standard);
            // Qt may mark the shortcut letter with an ampersand, so it is removed first: "&Ja" and
            // "Ja" both match "Ja".
            QCOMPARE(box.button(standard)->text().remove('&'), text);
        }
    }

    void keysAreNamedAsOnAGermanKeyboard() {
        QCOMPARE(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_X).toString(QKeySequence::NativeText),
                 "Strg+Alt+X");
    }

    void anEditFieldsMenuIsGerman() {
        QLineEdit edit("Text");
        // The line edit hands over ownership of this menu, so the unique_ptr must delete it.
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList texts;
        // An action's text can carry its key after a tab: "E&infügen\tStrg+V" is cut down to
        // "Einfügen" before the comparison.
        for (const QAction* action : menu->actions())
            if (!action->isSeparator()) texts << action->text().remove('&').section('\t', 0, 0);
        QVERIFY2(texts.contains("Alles auswählen"), qPrintable(texts.join(", ")));
        QVERIFY2(texts.contains("Einfügen"), qPrintable(texts.join(", ")));
    }
};

}  // namespace tandrel

QTEST_MAIN(tandrel::GermanTextsTest)
#include "germantexts_test.moc"
