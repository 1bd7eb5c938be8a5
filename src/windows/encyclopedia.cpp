#include "windows/encyclopedia.h"

void load_encyclopedia_index(const char* path) { (void)path; }
void FreeXML() {}
void init_help_tab(int) {}
void init_skills_tab(int) {}
void init_encyclopedia_tab(int) {}
