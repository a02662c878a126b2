#include "studio/previews/menutext.h"

#include "kit/components/menu/roundmenu.h"

#include <QAction>
#include <QListWidget>

namespace vtl {

QAction *addPlainTextRow(SableQt::RoundMenu *menu, const QString &text, int checked, const QVariant &data)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    auto *action = new QAction(escaped, menu);
    // A tool tip equal to the text keeps the row from getting Qt's stripped tool tip,
    // which would be read as rich text.
    action->setToolTip(escaped);
    action->setData(data);
    if (checked >= 0) {
        action->setCheckable(true);
        action->setChecked(checked > 0);
    }
    menu->addMenuAction(action);
    // The row shows the action's text as it is, doubled "&" included; it gets the text
    // the user knows.
    QListWidget *view = menu->view();
    for (int row = view->count() - 1; row >= 0; --row) {
        QListWidgetItem *item = view->item(row);
        if (item->data(Qt::UserRole).value<QObject *>() == action) {
            const QString shown = item->text();
            item->setText(shown.left(shown.size() - escaped.size()) + text);
            break;
        }
    }
    return action;
}

} // namespace vtl
