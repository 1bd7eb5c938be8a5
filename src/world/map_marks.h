// Map marks; the server marks are kept in a hash table by server id.
#pragma once

#include "core/hash_table.h"

extern hash_table* server_marks;
