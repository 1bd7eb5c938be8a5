// Server popups.
#pragma once

void init_popup_colours();
