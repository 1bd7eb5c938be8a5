// The encyclopedia.
#pragma once

void load_encyclopedia_index(const char* path);
void FreeXML();
