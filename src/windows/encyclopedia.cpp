#include "windows/encyclopedia.h"

void load_encyclopedia_index(const char* path) { (void)path; }
void FreeXML() {}
