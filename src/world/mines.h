// Mine types.
#pragma once

void load_mine_types_xml();
