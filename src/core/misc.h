// Small runtime services: the glow colour table and friends.
#pragma once

void build_glow_table();
