// Item lists.
#pragma once

void save_item_lists();
