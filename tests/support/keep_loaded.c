/* Preloaded into every program a test starts (the client among them): dlclose keeps every
 * library loaded. Mesa unloads its GL driver when the last context goes, before the leak
 * check that runs at exit; the driver's own allocations are then named by no module, and
 * the suppressions, which name the driver, cannot match them. Built without sanitizers, so
 * that programs built without them (the shell, cp, xdotool) can load it too. */
int dlclose(void* handle) {
  (void)handle;
  return 0;
}
