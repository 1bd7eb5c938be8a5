// Orvane_Launcher: a small window that starts the game client for the main, PK or test
// server. Arguments given to the launcher itself (such as the ones a desktop adds) are not
// used.
#include "launcher/app_delegate.h"
#include "launcher/launcher_window.h"

int main(int, char**) {
  AppDelegate delegate;
  return run_launcher_window(delegate);
}
