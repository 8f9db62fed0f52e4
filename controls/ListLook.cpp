/*
 * Turns a tree view into a flat list: the view's and header's behaviour is set first, then a copy
 * of its palette is recoloured and handed back.
 */
#include "controls/ListLook.h"

#include <QHeaderView>
#include <QTreeView>

void SetListLook(QTreeView* view)
{
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    // Lets the view measure one row for all, so rows must not differ in height.
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->header()->setDefaultAlignment(Qt::AlignCenter);
    view->header()->setSectionsMovable(false);

    QPalette pal = view->palette();
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::AlternateBase, QPalette::Window})
        pal.setColor(role, ListBackground());
    pal.setColor(QPalette::Text, ListText());
    // Inactive highlight colours are copied from the active group.
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    view->setPalette(pal);
}
