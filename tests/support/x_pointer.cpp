// The pointer's picture kept off an X server's screen through the XFixes extension, for tests
// that read the screen from Xvfb's framebuffer file, where the server draws the pointer into
// the pixels (its own reads of a window leave it out).
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <string>

// Declared in support/x_session.h, which is not included here: Xlib's macros would break the
// GoogleTest headers it reads.

namespace orvane_test {

void* hide_pointer_picture(const std::string& display) {
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return nullptr;
  int event_base = 0, error_base = 0;
  if (!XFixesQueryExtension(x, &event_base, &error_base)) {
    XCloseDisplay(x);
    return nullptr;
  }
  // Hidden for as long as this connection stays open.
  XFixesHideCursor(x, DefaultRootWindow(x));
  XSync(x, False);
  return x;
}

bool pointer_picture_hot_spot(void* connection, int* x, int* y) {
  if (!connection) return false;
  XFixesCursorImage* image = XFixesGetCursorImage(static_cast<Display*>(connection));
  if (!image) return false;
  *x = image->xhot;
  *y = image->yhot;
  XFree(image);
  return true;
}

void show_pointer_picture(void* connection) {
  if (connection) XCloseDisplay(static_cast<Display*>(connection));
}

}  // namespace orvane_test
