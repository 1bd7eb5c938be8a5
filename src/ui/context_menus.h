// Context menus.
#pragma once

void ctxmenu_after_click(int force);
