// The password manager.
#pragma once

void passmngr_destroy();
