#pragma once

// Helpers the edit widget tests share: a focused window, the texts of a context menu and a
// plain item model.
#include "kit/components/menu/roundmenu.h"

#include <QAction>
#include <QApplication>
#include <QStandardItemModel>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace edittest {

// The texts of the menu's actions, in order.
inline QStringList actionTexts(const SableQt::RoundMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->menuActions())
        texts << action->text();
    return texts;
}

// Shows the widget in a window of its own and gives it the keyboard focus.
inline bool focusInWindow(QWidget *window, QWidget *widget)
{
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    QApplication::setActiveWindow(window);
    widget->setFocus();
    return QTest::qWaitFor([widget] { return widget->hasFocus(); }, 2000);
}

// A model of one column with a row per text.
inline QStandardItemModel *rows(const QStringList &texts, QObject *parent)
{
    auto *model = new QStandardItemModel(parent);
    for (const QString &t : texts)
        model->appendRow(new QStandardItem(t));
    return model;
}

} // namespace edittest
