/*
 * Runs the launcher's event loop and paints its controls with SDL's software renderer. All window
 * state sits in one launcher_window value: events change the focus, hover and pressed controls in
 * it, activate passes a press on to the AppDelegate, and draw repaints the whole window from both.
 * Texts are turned into textures ahead of drawing, the fixed ones once when the window opens and
 * the status when the delegate's text or error flag changes. open_window must succeed before the
 * first draw, while close_window also accepts a window that was only partly opened.
 */
#include "launcher/launcher_window.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <stdio.h>

#include <string>

#include "launcher/app_delegate.h"
#include "launcher/launcher_layout.h"
#include "platform/system_fonts.h"

namespace {

constexpr SDL_Color background{236, 236, 236, 255};
constexpr SDL_Color ink{28, 28, 28, 255};
constexpr SDL_Color soft_ink{84, 84, 84, 255};
constexpr SDL_Color accent{40, 104, 208, 255};
constexpr SDL_Color frame{140, 140, 140, 255};
constexpr SDL_Color error_ink{190, 28, 28, 255};
constexpr SDL_Color success_ink{30, 110, 50, 255};

constexpr int heading_size = 22;
constexpr int text_size = 14;
constexpr int status_size = 13;

// Indexed by launcher_control, so the order must follow that enum; a wrong order would put one
// server's name on another server's button.
const char* const control_labels[launcher_control_count] = {
    "Keep the launcher open", "High resolution", "Main Server", "PK Server", "Test Server",
};

// A line of text rendered once into a texture.
struct text_image {
  SDL_Texture* texture = nullptr;
  int w = 0, h = 0;
};

struct launcher_window {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  TTF_Font* heading_font = nullptr;
  TTF_Font* text_font = nullptr;
  TTF_Font* status_font = nullptr;

  text_image heading, subtitle;
  text_image labels[launcher_control_count];
  text_image status;
  std::string status_shown;  // the text `status` was made from
  // Compared along with the text, because the same words need a new texture when they turn from
  // success to error colour.
  bool status_shown_error = false;

  launcher_control focus = control_mainserver;  // Return starts the main server at once
  launcher_control hover = control_none;
  launcher_control pressed = control_none;  // mouse button held down on it
  bool quit = false;
};

// Resetting the struct after the texture is destroyed makes a second call harmless and lets the
// draw functions skip the text.
void free_text(text_image& t) {
  if (t.texture) SDL_DestroyTexture(t.texture);
  t = text_image{};
}

// `wrap` > 0 breaks the text into lines of at most that many pixels.
text_image make_text(SDL_Renderer* renderer, TTF_Font* font, const char* text, SDL_Color colour, int wrap = 0) {
  text_image t;
  // SDL_ttf reports text of zero width as an error, so an empty string returns an image without a
  // texture before getting that far.
  if (!text[0]) return t;
  SDL_Surface* surface = wrap > 0 ? TTF_RenderUTF8_Blended_Wrapped(font, text, colour, static_cast<Uint32>(wrap))
                                  : TTF_RenderUTF8_Blended(font, text, colour);
  if (!surface) {
    fprintf(stderr, "Orvane_Launcher: cannot draw the text \"%s\": %s\n", text, TTF_GetError());
    return t;
  }
  t.texture = SDL_CreateTextureFromSurface(renderer, surface);
  // The size is read from the surface while it still exists; the texture holds its own copy of the
  // pixels, so the surface can be freed afterwards.
  t.w = surface->w;
  t.h = surface->h;
  SDL_FreeSurface(surface);
  return t;
}

void draw_text(SDL_Renderer* renderer, const text_image& t, int x, int y) {
  if (!t.texture) return;
  SDL_Rect to{x, y, t.w, t.h};
  SDL_RenderCopy(renderer, t.texture, nullptr, &to);
}

// Draws the text clipped to `clip`, so an overlong status never spills out of its place.
void draw_text_clipped(SDL_Renderer* renderer, const text_image& t, const launcher_rect& clip) {
  if (!t.texture) return;
  // Source and target get the same size, so the text is cut rather than scaled: a 300x50 text in a
  // 280x34 clip shows its top left 280x34 pixels.
  SDL_Rect from{0, 0, SDL_min(t.w, clip.w), SDL_min(t.h, clip.h)};
  SDL_Rect to{clip.x, clip.y, from.w, from.h};
  SDL_RenderCopy(renderer, t.texture, &from, &to);
}

void set_colour(SDL_Renderer* renderer, SDL_Color c) { SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a); }

void fill(SDL_Renderer* renderer, const launcher_rect& r, SDL_Color c) {
  set_colour(renderer, c);
  SDL_Rect s{r.x, r.y, r.w, r.h};
  SDL_RenderFillRect(renderer, &s);
}

// Each pass insets the rectangle by one more pixel, so the border grows inwards and never leaves
// `r`. For a 100x30 rectangle and thickness 2 it draws 100x30, then 98x28 one pixel further in.
void outline(SDL_Renderer* renderer, const launcher_rect& r, SDL_Color c, int thickness) {
  set_colour(renderer, c);
  for (int i = 0; i < thickness; ++i) {
    SDL_Rect s{r.x + i, r.y + i, r.w - 2 * i, r.h - 2 * i};
    SDL_RenderDrawRect(renderer, &s);
  }
}

launcher_rect grown(const launcher_rect& r, int by) { return {r.x - by, r.y - by, r.w + 2 * by, r.h + 2 * by}; }

bool is_check_box(launcher_control c) { return c == control_keepopen || c == control_highresolution; }

// Any control other than control_keepopen reads the resolution flag, so callers must pass only
// controls that is_check_box accepts.
bool checked(const AppDelegate& delegate, launcher_control c) {
  return c == control_keepopen ? delegate.keepopen : delegate.highresolution;
}

void draw_check_box(launcher_window& w, const AppDelegate& delegate, launcher_control c) {
  SDL_Renderer* r = w.renderer;
  launcher_rect box = launcher_check_box(c);
  bool on = checked(delegate, c);
  fill(r, box, on ? accent : SDL_Color{255, 255, 255, 255});
  outline(r, box, on ? accent : (w.hover == c ? soft_ink : frame), 1);
  if (on) {
    // A tick three pixels thick.
    set_colour(r, SDL_Color{255, 255, 255, 255});
    for (int d = -1; d <= 1; ++d) {
      SDL_RenderDrawLine(r, box.x + 4, box.y + 9 + d, box.x + 7, box.y + 12 + d);
      SDL_RenderDrawLine(r, box.x + 7, box.y + 12 + d, box.x + 13, box.y + 5 + d);
    }
  }
  // Growing the box by 3 and drawing 2 pixels inwards leaves a one-pixel gap between the focus
  // ring and the box.
  if (w.focus == c) outline(r, grown(box, 3), accent, 2);
  const text_image& label = w.labels[c];
  draw_text(r, label, launcher_check_label_x, box.y + (box.h - label.h) / 2);
}

void draw_button(launcher_window& w, launcher_control c) {
  SDL_Renderer* r = w.renderer;
  launcher_rect rect = launcher_control_rect(c);
  // A held button looks pressed only while the pointer is over it, which shows the user that
  // letting go elsewhere will cancel.
  bool down = w.pressed == c && w.hover == c;
  SDL_Color face = down ? SDL_Color{206, 218, 236, 255}
                        : (w.hover == c ? SDL_Color{248, 250, 255, 255} : SDL_Color{255, 255, 255, 255});
  fill(r, rect, face);
  if (w.focus == c)
    outline(r, rect, accent, 2);
  else
    outline(r, rect, frame, 1);
  const text_image& label = w.labels[c];
  draw_text(r, label, rect.x + (rect.w - label.w) / 2, rect.y + (rect.h - label.h) / 2);
}

void draw(launcher_window& w, const AppDelegate& delegate) {
  SDL_Renderer* r = w.renderer;
  // The loop redraws at least about twice a second, so the status is rendered again only when its
  // text or error flag differs from what the texture was made from.
  if (delegate.status() != w.status_shown || delegate.status_is_error() != w.status_shown_error) {
    free_text(w.status);
    w.status = make_text(r, w.status_font, delegate.status().c_str(), delegate.status_is_error() ? error_ink : success_ink,
                         launcher_status_rect.w);
    w.status_shown = delegate.status();
    w.status_shown_error = delegate.status_is_error();
  }
  set_colour(r, background);
  SDL_RenderClear(r);
  draw_text(r, w.heading, launcher_heading_rect.x, launcher_heading_rect.y);
  draw_text(r, w.subtitle, launcher_subtitle_rect.x, launcher_subtitle_rect.y);
  for (int c = 0; c < launcher_control_count; ++c) {
    auto control = static_cast<launcher_control>(c);
    if (is_check_box(control))
      draw_check_box(w, delegate, control);
    else
      draw_button(w, control);
  }
  // Wrapping has already limited the width of the lines; too many of them can still overflow the
  // height, and that is cut here.
  draw_text_clipped(r, w.status, launcher_status_rect);
  SDL_RenderPresent(r);
}

// Check boxes only flip a flag in the delegate, while the server buttons call into it.
// Control_none and unknown values return before the termination check, so they have no effect at
// all.
void activate(launcher_window& w, AppDelegate& delegate, launcher_control c) {
  switch (c) {
    case control_keepopen: delegate.keepopen = !delegate.keepopen; break;
    case control_highresolution: delegate.highresolution = !delegate.highresolution; break;
    case control_mainserver: delegate.mainserver(); break;
    case control_pkserver: delegate.pkserver(); break;
    case control_testserver: delegate.testserver(); break;
    default: return;
  }
  if (delegate.terminate_requested()) w.quit = true;
}

void move_focus(launcher_window& w, int step) {
  // Adding the count before the modulus keeps the sum from going negative: with 5 controls, a step
  // of -1 from 0 gives (0 - 1 + 5) % 5 = 4, the last one.
  int next = (static_cast<int>(w.focus) + step + launcher_control_count) % launcher_control_count;
  w.focus = static_cast<launcher_control>(next);
}

void handle_key(launcher_window& w, AppDelegate& delegate, const SDL_KeyboardEvent& key) {
  bool ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
  switch (key.keysym.sym) {
    case SDLK_TAB: move_focus(w, (key.keysym.mod & KMOD_SHIFT) ? -1 : 1); break;
    case SDLK_RIGHT:
    case SDLK_DOWN: move_focus(w, 1); break;
    case SDLK_LEFT:
    case SDLK_UP: move_focus(w, -1); break;
    case SDLK_SPACE:
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      // A held key must not start one client per repeat.
      if (!key.repeat) activate(w, delegate, w.focus);
      break;
    case SDLK_w:
    case SDLK_q:
      if (ctrl) w.quit = true;
      break;
    default: break;
  }
}

void handle_event(launcher_window& w, AppDelegate& delegate, const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: w.quit = true; break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE && AppDelegate::applicationShouldTerminateAfterLastWindowClosed)
        w.quit = true;
      // No motion event arrives once the pointer is outside the window, so the highlight has to be
      // cleared here.
      if (e.window.event == SDL_WINDOWEVENT_LEAVE) w.hover = control_none;
      break;
    case SDL_MOUSEMOTION: w.hover = launcher_control_at(e.motion.x, e.motion.y); break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button != SDL_BUTTON_LEFT) break;
      w.hover = w.pressed = launcher_control_at(e.button.x, e.button.y);
      // A press on empty space leaves the keyboard focus where it was; control_none must not
      // become the focus, since move_focus and activate work from it.
      if (w.pressed != control_none) w.focus = w.pressed;
      break;
    case SDL_MOUSEBUTTONUP: {
      if (e.button.button != SDL_BUTTON_LEFT) break;
      launcher_control released = launcher_control_at(e.button.x, e.button.y);
      launcher_control was = w.pressed;
      // Cleared before activate runs, so the press is over whatever the action does and the next
      // draw shows the button released.
      w.pressed = control_none;
      w.hover = released;
      // Like any push button: it acts when the button is let go over the control it went
      // down on, so sliding off cancels.
      if (was != control_none && released == was) activate(w, delegate, was);
      break;
    }
    case SDL_KEYDOWN: handle_key(w, delegate, e.key); break;
    default: break;
  }
}

TTF_Font* open_font(const char* file, int size) {
  std::string path = std::string(platform_system_font_dir()) + "/dejavu/" + file;
  TTF_Font* font = TTF_OpenFont(path.c_str(), size);
  if (!font) fprintf(stderr, "Orvane_Launcher: cannot open the font %s: %s\n", path.c_str(), TTF_GetError());
  return font;
}

bool open_window(launcher_window& w) {
  // A few widgets need no GL: the software renderer draws straight into the window's own
  // pixels, which keeps the launcher light and free of any GL driver.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // By default SDL holds the screensaver off while video is in use, which a launcher left open
  // should not do.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fprintf(stderr, "Orvane_Launcher: cannot open a window: %s\n", SDL_GetError());
    return false;
  }
  if (TTF_Init() != 0) {
    fprintf(stderr, "Orvane_Launcher: cannot start the font library: %s\n", TTF_GetError());
    return false;
  }
  w.heading_font = open_font("DejaVuSans-Bold.ttf", heading_size);
  w.text_font = open_font("DejaVuSans.ttf", text_size);
  w.status_font = open_font("DejaVuSans.ttf", status_size);
  // Checked only after all three attempts, so that every font that fails to open gets its own
  // message.
  if (!w.heading_font || !w.text_font || !w.status_font) return false;

  w.window = SDL_CreateWindow(launcher_window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, launcher_window_width,
                              launcher_window_height, SDL_WINDOW_SHOWN);
  if (!w.window) {
    fprintf(stderr, "Orvane_Launcher: cannot open a window: %s\n", SDL_GetError());
    return false;
  }
  w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
  if (!w.renderer) {
    fprintf(stderr, "Orvane_Launcher: cannot draw in the window: %s\n", SDL_GetError());
    return false;
  }
  // Textures belong to a renderer, so the fixed texts can be made only now. A text that fails is
  // logged and left out, and the window still opens.
  w.heading = make_text(w.renderer, w.heading_font, "Orvane", ink);
  w.subtitle = make_text(w.renderer, w.text_font, "Choose the server to play on.", soft_ink);
  for (int c = 0; c < launcher_control_count; ++c) w.labels[c] = make_text(w.renderer, w.text_font, control_labels[c], ink);
  return true;
}

// Accepts whatever open_window left behind, as null members are skipped. Textures go before their
// renderer, and fonts are closed before TTF_Quit shuts the library down.
void close_window(launcher_window& w) {
  free_text(w.heading);
  free_text(w.subtitle);
  free_text(w.status);
  for (text_image& t : w.labels) free_text(t);
  if (w.renderer) SDL_DestroyRenderer(w.renderer);
  for (TTF_Font* f : {w.heading_font, w.text_font, w.status_font})
    if (f) TTF_CloseFont(f);
  if (TTF_WasInit()) TTF_Quit();
  // An open window is left for the window system to take down when the process ends. SDL's
  // X11 wait wakes itself with a message sent to the window over a second connection; the
  // last one may still be on its way when we quit, and destroying the window ourselves
  // lets the server refuse it (BadWindow), which Xlib's default handler turns into exit
  // status 1.
  if (!w.window) SDL_Quit();
}

}  // namespace

int run_launcher_window(AppDelegate& delegate) {
  launcher_window w;
  if (!open_window(w)) {
    close_window(w);
    return 1;
  }
  draw(w, delegate);
  while (!w.quit) {
    SDL_Event e;
    // The timeout lets ended clients be collected while nothing happens in the window.
    if (SDL_WaitEventTimeout(&e, 500)) {
      // Events already queued are handled before the single redraw below, so a burst of mouse
      // motion costs one frame. The inner loop stops at quit, so a later queued click cannot start
      // anything.
      handle_event(w, delegate, e);
      while (!w.quit && SDL_PollEvent(&e)) handle_event(w, delegate, e);
    }
    // Runs after each wait, with or without an event, and before draw, so that whatever it changes
    // in the delegate shows in the same frame.
    delegate.reap_clients();
    if (!w.quit) draw(w, delegate);
  }
  close_window(w);
  return 0;
}
