#include "items/item_lists.h"

void save_item_lists() {}
