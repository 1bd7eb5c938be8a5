// Word filters and ignore lists.
#pragma once

void read_ignore_files();
void read_filter_files();
