// Colours looked up by name from "named_colours.xml".
#pragma once

void load_named_colours();
