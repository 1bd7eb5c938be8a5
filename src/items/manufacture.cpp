#include "items/manufacture.h"

void cleanup_manufacture() {}
