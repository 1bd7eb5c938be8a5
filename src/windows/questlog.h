// The quest log.
#pragma once

void unload_questlog();
