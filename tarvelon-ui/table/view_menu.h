// Context-menu entries of the container tables and trees. An owner declares
// its entries once; the model builds the menu from them each time it opens
// and asks the owner then which actions are shown and enabled.
#pragma once

#include <QIcon>
#include <QList>
#include <QString>

enum VIEW_MENU_ITEM_KIND : int {
  VIEW_MENU_ITEM_SUBMENU = 1,  // its sub-items form a submenu; the owner is not asked
  VIEW_MENU_ITEM_ACTION = 2,   // asked through MenuEnable; its choice gives MenuEvent
  VIEW_MENU_ITEM_SEPARATOR = 4,
  VIEW_MENU_ITEM_DYNAMIC = 8,  // a submenu the owner fills through MenuDynList each time
};

// One entry. The model owns its top-level entries and each entry owns its
// sub-items, which the destructor frees.
struct CViewMenuItem {
  int kind = VIEW_MENU_ITEM_ACTION;  // VIEW_MENU_ITEM_KIND
  QString text;
  int id = 0;                        // the owner's number, passed back in the menu signals
  QList<CViewMenuItem*> subItems;    // kind 1 only
  QIcon icon;                        // shown with kind-1 submenus and with actions

  CViewMenuItem() = default;
  CViewMenuItem(int itemKind, const QString& itemText, int itemId) : kind(itemKind), text(itemText), id(itemId) {}
  CViewMenuItem(const CViewMenuItem&) = delete;
  CViewMenuItem& operator=(const CViewMenuItem&) = delete;
  ~CViewMenuItem() { qDeleteAll(subItems); }
};
