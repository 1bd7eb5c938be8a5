// The language selection window.
#pragma once

void build_langsel_window();
