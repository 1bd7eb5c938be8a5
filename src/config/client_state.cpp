#include "config/client_state.h"

void restore_client_state() {}
