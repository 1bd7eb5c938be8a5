// The encyclopedia.
#pragma once

// The help window hands its Help, Skills and Encyclopedia tab windows to these; the tabs are
// built in them (nothing yet: the tabs stay empty).
void init_help_tab(int window_id);
void init_skills_tab(int window_id);
void init_encyclopedia_tab(int window_id);

void load_encyclopedia_index(const char* path);
void FreeXML();
