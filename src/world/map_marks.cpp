#include "world/map_marks.h"

hash_table* server_marks = nullptr;
