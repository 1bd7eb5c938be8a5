// The virtual file system.
#pragma once

void init_xz_tables();
void init_zip_table();
void clear_zip_archives();
int vfs_exists(const char* name);
