#include "platform/gl_driver_pin.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace {

// The Mesa driver modules a context may load.
bool is_gl_driver(const char* path) {
  return path && (strstr(path, "_dri.so") || strstr(path, "libgallium") || strstr(path, "libGLX_mesa"));
}

int pin_driver(dl_phdr_info* info, size_t, void*) {
  // Another reference that is never dropped, and no unloading at all.
  if (is_gl_driver(info->dlpi_name)) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  return 0;
}

}  // namespace

void platform_keep_gl_driver_loaded() { dl_iterate_phdr(pin_driver, nullptr); }
#else
void platform_keep_gl_driver_loaded() {}
#endif
