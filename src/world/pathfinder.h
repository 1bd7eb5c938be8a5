// The click-to-walk path.
#pragma once

void step_along_walk_path();
