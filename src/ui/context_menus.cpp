#include "ui/context_menus.h"

void ctxmenu_after_click(int force) { (void)force; }
