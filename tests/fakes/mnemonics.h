#pragma once

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

namespace tandrel::test {

// The letter after a single '&' in a caption, lower case; none for "&&" or no '&'.
inline QChar mnemonicOf(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return {};
}

// The letters more than one of the captions claims, each with the captions that share it.
inline QStringList sharedLetters(const QStringList& captions) {
    QMap<QChar, QStringList> owners;
    for (const QString& text : captions)
        if (const QChar letter = mnemonicOf(text); !letter.isNull()) owners[letter] << text;
    QStringList shared;
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        if (it.value().size() > 1) shared << QString(it.key()) + ": " + it.value().join(" | ");
    return shared;
}

// Letters that more than one item of the menu claims, hidden items included (they show when
// what they need is there): pressing such a letter only moves between the items.
inline QStringList sharedMnemonics(const QMenu& menu) {
    QStringList captions;
    for (const QAction* action : menu.actions())
        if (!action->isSeparator()) captions << action->text();
    return sharedLetters(captions);
}

// Alt+letter keys that belong to more than one control the window shows, each with the
// captions that share it. Buttons, labels with a buddy, group boxes and the menu bar count.
inline QStringList sharedMnemonics(QWidget* window) {
    QStringList captions;
    const auto note = [&](const QString& text) { captions << text; };
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(window)) continue;
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) note(button->text());
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy())
            note(label->text());
        if (auto* box = qobject_cast<QGroupBox*>(widget)) note(box->title());
        if (auto* bar = qobject_cast<QMenuBar*>(widget))
            for (const QAction* action : bar->actions()) note(action->text());
    }
    return sharedLetters(captions);
}

// Buttons a screen reader could only call "button": no text that says what they do (a
// picture, an arrow, "...") and no accessible name.
inline QStringList namelessButtons(QWidget* window) {
    QStringList nameless;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        const bool own = qobject_cast<QToolButton*>(button) || qobject_cast<QPushButton*>(button);
        if (!own || button->objectName().startsWith("qt_")) continue;  // Qt's own parts
        const QString text = button->text().remove('&').trimmed();
        const bool says = !text.isEmpty() && text != "...";
        if (!says && button->accessibleName().isEmpty())
            nameless << button->objectName() + "(" + button->toolTip() + ")";
    }
    return nameless;
}

}  // namespace tandrel::test
