/*
 * Draws a round map centred on your actor, with actors, mines, the walk destination and server
 * marks over it, and turns clicks on it into walks. show_minimap_window creates the window,
 * installs the handlers and loads the textures. On each draw with a map picture, draw_minimap
 * builds a view_transform from your cell and the zoom, and the drawing helpers share it to go from
 * height-map cells to picture pixels and on to screen pixels. minimap_click_cell goes the other
 * way and must agree with that transform. The hover handler leaves a flag that the next draw uses
 * up to show the title tab.
 */
#include "world/minimap.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cmath>
#include <cstring>

#include "actors/actors.h"
#include "actors/actors_list.h"
#include "chat/buddy.h"
#include "config/translations.h"
#include "core/events.h"
#include "gfx/gl_window.h"
#include "gfx/images.h"
#include "gfx/text.h"
#include "gfx/textures.h"
#include "hud/game_window.h"
#include "render/camera.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/map_window.h"
#include "ui/named_colours.h"
#include "ui/windows.h"
#include "world/map_marks.h"
#include "world/mines.h"
#include "world/pathfinder.h"
#include "world/tile_map.h"

// The distance is the disc's radius in height-map cells: at 48 the view spans 96 cells.
minimap_state minimap_settings = {48.0f, 0};
float minimap_effective_scale = 0.7f;

namespace {

// Both limits are multiples of the step, so twelve steps lead from 48 exactly to 144.
constexpr float MIN_TILES_DISTANCE = 48.0f, MAX_TILES_DISTANCE = 144.0f, TILES_DISTANCE_STEP = 8.0f;
constexpr int UNSCALED_SIZE = 256;     // the view's side at scale 1, pixels
constexpr int CREATE_TITLE_HEIGHT = 16;  // the strip above the view until the first rescale
constexpr int DISC_VERTICES = 36;      // one every 10 degrees
// Applied by minimap_point_inside, in screen pixels whatever the zoom.
constexpr int EDGE_MARGIN = 15;        // points nearer the disc's edge (pixels) are not drawn
constexpr int CURSOR_ARROW = 7;
constexpr float POINT_SIZE = 8.0f;     // pixels at window scale 1
constexpr float WALK_CROSS = 6.0f;     // half extent, pixels at window scale 1
constexpr float SERVER_MARK_CROSS = 4.0f;  // half extent, pixels, not scaled
// The title menu's own lines, after the six standard ones and the appended "--".
constexpr int MENU_ROTATE = 7, MENU_PIN = 8, MENU_OPEN_ON_START = 9;
// The close box's fill.
constexpr float CLOSE_BOX_RGB[3] = {0.156f, 0.078f, 0.0f};

// Per window: its size and tab as last laid out, and whether the pointer was over the view or
// tab since the last draw. Made again with the window.
int view_size = 179;          // pixels, effective scale x 256 cut
// The uncut size serves the geometry and the click mapping; the cut one serves the window's size
// and the edge test.
float view_size_float = 179.2f;
// Worked out by rescale_minimap; drawing, hovering and clicking all read it, so they agree on
// where the tab is.
int tab_half_width = 0;       // pixels
// Set by hover_minimap and cleared by draw_minimap, so the tab goes away once hovering stops.
int hover_flag = 0;
// Per map: the map's picture (none when the map has no image) and the compass ring.
texture_handle minimap_picture = TEXTURE_NONE;
texture_handle compass_picture = TEXTURE_NONE;

float clamp_distance(float z) {
  return z < MIN_TILES_DISTANCE ? MIN_TILES_DISTANCE : z > MAX_TILES_DISTANCE ? MAX_TILES_DISTANCE : z;
}
// A smaller distance puts fewer cells on the same disc and so enlarges them. From 56 one step
// gives 48, and a further one stays at 48.
void zoom_in() { minimap_settings.tiles_distance = clamp_distance(minimap_settings.tiles_distance - TILES_DISTANCE_STEP); }
void zoom_out() { minimap_settings.tiles_distance = clamp_distance(minimap_settings.tiles_distance + TILES_DISTANCE_STEP); }

// The view starts below the title strip, so its height is taken off y first. Points exactly on the
// rim count as inside.
bool over_view(const ui_window* win, int x, int y) {
  const float r = view_size_float / 2;
  const float dx = x - r, dy = (y - win->title_height) - r;
  return dx * dx + dy * dy <= r * r;
}

// Emits bare vertices, so the caller must have a glBegin open.
void disc_vertices(float cx, float cy, float r) {
  for (int i = 0; i < DISC_VERTICES; ++i) {
    const float a = static_cast<float>(i) * 10.0f * static_cast<float>(M_PI) / 180.0f;
    glVertex2f(cx + r * std::cos(a), cy + r * std::sin(a));
  }
}

void black_disc() {
  glDisable(GL_TEXTURE_2D);
  glColor3f(0, 0, 0);
  glBegin(GL_POLYGON);
  disc_vertices(view_size_float / 2, view_size_float / 2, view_size_float / 2);
  glEnd();
  glEnable(GL_TEXTURE_2D);
}

// The map's size in tiles: the picture transform divides by both.
struct view_transform {
  // Below 1 the picture is enlarged: 0.25 makes one picture pixel cover four screen pixels.
  float f;       // picture pixels per screen pixel
  float mx, my;  // your point on the picture
  // The view's side in screen pixels, which is also the side of the square the whole picture fills
  // at f = 1.
  float S;
  float cell_x, cell_y;  // picture pixels per height-map cell
  // Rows are turned over: cell row 0 lies at picture y = S. With S = 179.2 and 384 rows, row 192
  // lands on 179.2 - 89.6 = 89.6, the middle.
  void picture_point(float x, float y, float* qx, float* qy) const {
    *qx = x * cell_x;
    *qy = S - y * cell_y;
  }
};

// Turns with the camera and maps picture points so that yours lies on the disc's centre.
void apply_view_transform(const view_transform& t) {
  // OpenGL applies these to a point in reverse order: your point moves to the origin, then come
  // the scaling, the turn and the shift to the disc's centre. In another order the map would no
  // longer turn about you.
  glTranslatef(t.S / 2, t.S / 2, 0);
  if (rotate_minimap) glRotatef(-camera_rotation, 0, 0, 1);
  glScalef(1 / t.f, 1 / t.f, 1);
  glTranslatef(-t.mx, -t.my, 0);
}

// Without a stencil buffer the picture is cut to the disc by geometry: the disc (a circle
// round your point in picture space) clipped to the picture's square, drawn as one polygon.
void draw_clipped_picture(const view_transform& t) {
  // Clipping a convex polygon by one edge adds at most one vertex overall, so 36 vertices grow to
  // about 40, far below the 144 there is room for.
  float poly[4 * DISC_VERTICES][2];
  int n = DISC_VERTICES;
  for (int i = 0; i < n; ++i) {
    const float a = static_cast<float>(i) * 10.0f * static_cast<float>(M_PI) / 180.0f;
    // The radius is multiplied by f because apply_view_transform divides by it; on screen the
    // circle is S / 2 again.
    poly[i][0] = t.mx + t.f * t.S / 2 * std::cos(a);
    poly[i][1] = t.my + t.f * t.S / 2 * std::sin(a);
  }
  // Each edge of the square in turn: keep the side inside it.
  for (int edge = 0; edge < 4; ++edge) {
    // Edges 0 and 1 are x = 0 and x = S, edges 2 and 3 are y = 0 and y = S; odd edges keep what
    // lies below the limit, even ones what lies above.
    const int axis = edge / 2;
    const float limit = edge % 2 ? t.S : 0.0f;
    auto inside = [&](const float* p) { return edge % 2 ? p[axis] <= limit : p[axis] >= limit; };
    float out[4 * DISC_VERTICES][2];
    int m = 0;
    // One turn of the loop can add two vertices, so it stops while fewer than two places are left.
    for (int i = 0; i < n && m + 2 <= 4 * DISC_VERTICES; ++i) {
      const float* a = poly[i];
      const float* b = poly[(i + 1) % n];
      const bool in_a = inside(a), in_b = inside(b);
      if (in_a) {
        out[m][0] = a[0];
        out[m++][1] = a[1];
      }
      if (in_a != in_b) {
        // The ends lie on different sides of the limit, so the divisor is not 0. From -10 to 30
        // with limit 0, k = 10 / 40 = 0.25, a quarter of the way along.
        const float k = (limit - a[axis]) / (b[axis] - a[axis]);
        out[m][0] = a[0] + k * (b[0] - a[0]);
        out[m++][1] = a[1] + k * (b[1] - a[1]);
      }
    }
    n = m;
    memcpy(poly, out, sizeof(float) * 2 * static_cast<size_t>(m));
  }
  glBegin(GL_POLYGON);
  for (int i = 0; i < n; ++i) {
    // The texture coordinates come from the clipped picture point itself, so the cut does not
    // stretch or shift the image.
    glTexCoord2f(poly[i][0] / t.S, poly[i][1] / t.S);
    glVertex2f(poly[i][0], poly[i][1]);
  }
  glEnd();
}

void draw_picture(const view_transform& t) {
  glPushMatrix();
  // Moves to the disc's centre so that the stencil disc can be drawn round 0, 0; the opposite
  // shift below undoes it before the view transform.
  glTranslatef(t.S / 2, t.S / 2, 0);
  if (have_stencil) {
    glClearStencil(0);
    // Clears what was left in the stencil; old ones outside the disc would let the picture show
    // there.
    glClear(GL_STENCIL_BUFFER_BIT);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 1, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    // The disc is meant for the stencil alone, so colour and depth writes are off while it is
    // drawn and must be turned on again before the picture.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_POLYGON);
    disc_vertices(0, 0, t.S / 2);
    glEnd();
    // From here on pixels pass where the disc left a 1, and the stencil itself is no longer
    // changed.
    glStencilFunc(GL_EQUAL, 1, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
  }
  glEnable(GL_TEXTURE_2D);
  bind_texture_handle(minimap_picture);
  glColor3f(1, 1, 1);
  glTranslatef(-t.S / 2, -t.S / 2, 0);
  apply_view_transform(t);
  if (have_stencil) {
    // The whole picture is drawn as one square, however far it reaches beyond the disc; the
    // stencil does the cutting.
    glBegin(GL_QUADS);
    const float corners[4][2] = {{0, 0}, {t.S, 0}, {t.S, t.S}, {0, t.S}};
    for (const auto& c : corners) {
      glTexCoord2f(c[0] / t.S, c[1] / t.S);
      glVertex2f(c[0], c[1]);
    }
    glEnd();
    // Turned off here so that the compass and the points drawn next are not cut by the disc.
    glDisable(GL_STENCIL_TEST);
  } else {
    draw_clipped_picture(t);
  }
  glPopMatrix();
}

void draw_tab_and_close_box(ui_window* win) {
  const float mid = win->width / 2.0f;
  const float th = static_cast<float>(win->title_height);
  const float left = mid - tab_half_width, right = mid + tab_half_width;
  glColor3f(1, 1, 1);
  if (win_bind_title_texture()) {
    glEnable(GL_TEXTURE_2D);
  } else {
    // Without a title texture the tab becomes a plain fill in one of the window's colours.
    glDisable(GL_TEXTURE_2D);
    win_use_colour(win->id, 1);
  }
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.03f);
  // The texture holds one half of the tab. The second quad runs u backwards, from inner to outer,
  // and so mirrors it to the right.
  constexpr float u_outer = 0.5f / 255, u_inner = 31.0f / 255, v_top = 175.0f / 255, v_bottom = 160.0f / 255;
  glBegin(GL_QUADS);
  glTexCoord2f(u_outer, v_top), glVertex2f(left, 0);
  glTexCoord2f(u_inner, v_top), glVertex2f(mid, 0);
  glTexCoord2f(u_inner, v_bottom), glVertex2f(mid, th);
  glTexCoord2f(u_outer, v_bottom), glVertex2f(left, th);
  glTexCoord2f(u_inner, v_top), glVertex2f(mid, 0);
  glTexCoord2f(u_outer, v_top), glVertex2f(right, 0);
  glTexCoord2f(u_outer, v_bottom), glVertex2f(right, th);
  glTexCoord2f(u_inner, v_bottom), glVertex2f(mid, th);
  glEnd();
  glDisable(GL_ALPHA_TEST);

  // Starts one pixel inside the tab's right edge so that they join without a gap. click_minimap
  // uses the same formula for its hit test; change both together.
  const int x0 = win->width / 2 + tab_half_width - 1;
  const int t = win->title_height;
  glDisable(GL_TEXTURE_2D);
  glColor3fv(CLOSE_BOX_RGB);
  glBegin(GL_QUADS);
  glVertex2i(x0, 0), glVertex2i(x0 + t, 0), glVertex2i(x0 + t, t), glVertex2i(x0, t);
  glEnd();
  glColor3fv(win->line_colour);
  glBegin(GL_LINE_LOOP);
  glVertex2i(x0, 0), glVertex2i(x0 + t, 0), glVertex2i(x0 + t, t), glVertex2i(x0, t);
  glEnd();
  // The half extent leaves a margin in the box: a title height of 16 gives 8 - 2 = 6 pixels.
  draw_x_mark(x0 + t / 2, t / 2, t / 2 - t / 6, 1);
  glEnable(GL_TEXTURE_2D);
}

// Runs for each registered actor inside the caller's open GL_POINTS block, so it may set colours
// and vertices but not other GL state.
void actor_point(actor_record* actor, void* data, actor_registry_token) {
  const view_transform& t = *static_cast<const view_transform*>(data);
  if (actor->attached_actor_id >= 0 && actor->actor_id > 0xFFFF) return;  // a mount: its rider shows
  float qx, qy;
  t.picture_point(static_cast<float>(actor->tile_x), static_cast<float>(actor->tile_y), &qx, &qy);
  glColor4f(0, 0, 0, 1);
  // A black point under the coloured one, two screen pixels off on both axes; the offset is
  // multiplied by f because the transform divides by it.
  glVertex2f(qx + 2 * t.f, qy + 2 * t.f);
  // Plain char may be signed, which would make the colour bytes from 128 up negative and break the
  // range test below.
  const unsigned char first = static_cast<unsigned char>(actor->name[0]);
  // The first match decides the colour, so the order is a ranking: a buddy who also meets the
  // pkable test is shown as pkable, and a colour byte in the name beats the plain player and
  // creature colours.
  if (actor->kind == 2) {
    gl_colour_by_name("minimap.npc");
  } else if (actor->actor_id == your_actor_id) {
    gl_colour_by_name("minimap.yourself");
  } else if ((actor->kind == 4 || actor->kind == 5) && actor->is_enhanced) {
    gl_colour_by_name("minimap.pkable");
  } else if (actor->is_enhanced && name_is_buddy(actor->name)) {
    gl_colour_by_name("minimap.buddy");
  } else if (first >= 127 && first < 127 + TEXT_COLOUR_COUNT) {
    // The name's first byte selects the colour, counted from 127: byte 130 takes table row 3.
    const unsigned char* c = text_colour_table[first - 127];
    glColor4ub(c[0], c[1], c[2], 255);
  } else if (actor->is_enhanced) {
    gl_colour_by_name("minimap.otherplayer");
  } else if (actor->dead) {
    gl_colour_by_name("minimap.deadcreature");
  } else {
    gl_colour_by_name("minimap.creature");
  }
  glVertex2f(qx, qy);
}

// The half extent c is in picture pixels; callers multiply their screen size by f to get it.
void draw_cross(float qx, float qy, float c) {
  glBegin(GL_LINES);
  glVertex2f(qx - c, qy - c), glVertex2f(qx + c, qy + c);
  glVertex2f(qx - c, qy + c), glVertex2f(qx + c, qy - c);
  glEnd();
}

void draw_points_and_crosses(ui_window* win, const view_transform& t) {
  glPushMatrix();
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_POINT_SMOOTH);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Rounded to whole pixels: scale 1.3 gives 10.4 + 0.5, cut to 10. The size has to be set before
  // glBegin, as OpenGL does not accept it inside the block.
  glPointSize(std::trunc(win->scale * POINT_SIZE + 0.5f));
  apply_view_transform(t);
  glBegin(GL_POINTS);
  // The registry is held just for the walk over the actors and released before the mines are
  // drawn.
  actor_registry_token token = acquire_actor_registry();
  // The cast only fits the callback's parameter type; actor_point reads the transform as const
  // again.
  registry_for_each_actor(token, actor_point, const_cast<view_transform*>(&t));
  release_actor_registry(token);
  gl_colour_by_name("minimap.mine");
  for (const ground_mine& mine : ground_mines) {
    if (mine.object_id == -1) continue;
    float qx, qy;
    t.picture_point(static_cast<float>(mine.x), static_cast<float>(mine.y), &qx, &qy);
    if (minimap_point_inside(qx, qy, t.mx, t.my, view_size, t.f)) glVertex2f(qx, qy);
  }
  glEnd();
  glDisable(GL_BLEND);
  glDisable(GL_POINT_SMOOTH);
  glPopMatrix();

  if (walk_path_followed()) {
    float qx, qy;
    t.picture_point(static_cast<float>(path_destination.x), static_cast<float>(path_destination.y), &qx, &qy);
    // No cross is drawn at your own cell. Comparing floats exactly works because equal cells go
    // through the same arithmetic in picture_point.
    if (!(qx == t.mx && qy == t.my) && minimap_point_inside(qx, qy, t.mx, t.my, view_size, t.f)) {
      glPushMatrix();
      apply_view_transform(t);
      gl_colour_by_name("minimap.cross");
      draw_cross(qx, qy, t.f * WALK_CROSS * win->scale);
      glPopMatrix();
    }
  }
  glPushMatrix();
  apply_view_transform(t);
  gl_colour_by_name("minimap.servermark");
  for (int i = 0; i < map_mark_count; ++i) {
    const map_mark& mark = map_marks[i];
    // Own marks are left out here, and a negative x is an empty slot whose other fields do not
    // count.
    if (!mark.server_side || mark.x < 0) continue;
    float qx, qy;
    t.picture_point(static_cast<float>(mark.x), static_cast<float>(mark.y), &qx, &qy);
    if (!(qx == t.mx && qy == t.my) && minimap_point_inside(qx, qy, t.mx, t.my, view_size, t.f))
      draw_cross(qx, qy, t.f * SERVER_MARK_CROSS);
  }
  glPopMatrix();
}

void draw_compass() {
  const float S = view_size_float;
  glPushMatrix();
  glColor3f(1, 1, 1);
  glTranslatef(S / 2, S / 2, 0);
  // Takes the same camera turn as apply_view_transform, so the ring stays in line with the
  // picture; with rotation off just the fixed quarter turn remains.
  glRotatef(rotate_minimap ? -90.0f - camera_rotation : -90.0f, 0, 0, 1);
  glRotatef(180.0f, 1, 0, 0);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  bind_texture_handle(compass_picture);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 1), glVertex2f(-S / 2, S / 2);
  glTexCoord2f(0, 0), glVertex2f(S / 2, S / 2);
  glTexCoord2f(1, 0), glVertex2f(S / 2, -S / 2);
  glTexCoord2f(1, 1), glVertex2f(-S / 2, -S / 2);
  glEnd();
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_BLEND);
  glPopMatrix();
}

void keep_on_screen(ui_window* win) {
  int x = win->screen_x, y = win->screen_y;
  bool moved = false;
  // Up to half the window may leave the screen sideways: a window 180 wide at x = -100 is put back
  // to -90.
  if (x + win->width / 2 < 0) {
    x = -win->width / 2;
    moved = true;
  } else if (x > window_width - win->width / 2) {
    x = window_width - win->width / 2;
    moved = true;
  }
  if (y < 0) {
    // A window above the top is placed one title height down, not at 0.
    y = win->title_height;
    moved = true;
  } else if (y > window_height - win->title_height) {
    y = window_height - win->title_height;
    moved = true;
  }
  // The window is moved only after a correction, as this runs on every draw.
  if (moved) win_move(win->id, win->parent, win->position_kind, x, y);
}

}  // namespace

int minimap_view_size() { return view_size; }
int minimap_tab_half_width() { return tab_half_width; }

void minimap_click_cell(float a, float b, float S, float z, int px, int py, float rotation, int rotate, int* cx,
                        int* cy) {
  // a counts from the view's left and b from its bottom. Since b grows upward while the drawing's
  // y grows downward, undoing the drawn turn of -rotation takes the same negative sign here. The
  // turn is about the view's centre, so a click there still gives your own cell.
  if (rotate) {
    const float theta = -rotation * static_cast<float>(M_PI) / 180.0f;
    const float da = a - S / 2, db = b - S / 2;
    a = S / 2 + da * std::cos(theta) - db * std::sin(theta);
    b = S / 2 + da * std::sin(theta) + db * std::cos(theta);
  }
  *cx = static_cast<int>(a * 2 * z / S + px - z);
  *cy = static_cast<int>(b * 2 * z / S + py - z);
}

int minimap_point_inside(float qx, float qy, float mx, float my, int S, float f) {
  // In picture pixels: for a view of 179 the reach is 89 - 15 = 74 screen pixels, or 18.5 at f =
  // 0.25. Squares are compared, which saves the root.
  const float reach = static_cast<float>(S / 2 - EDGE_MARGIN) * f;
  const float dx = qx - mx, dy = qy - my;
  return dx * dx + dy * dy <= reach * reach ? 1 : 0;
}

void register_minimap_window() { mwin_set_opener(MW_MINIMAP, show_minimap_window); }

void load_minimap_textures() {
  // Without a window nothing is loaded; show_minimap_window therefore stores the window's id
  // before it calls this.
  if (!win_get(mwin_get_id(MW_MINIMAP))) return;
  // Cleared first so that a map without an image gets the black disc and not the previous map's
  // picture.
  minimap_picture = TEXTURE_NONE;
  char stem[MAP_FILE_NAME_SIZE];
  strncpy(stem, current_map_file_name, sizeof(stem) - 1);
  // strncpy writes no terminator when the name fills the buffer.
  stem[sizeof(stem) - 1] = '\0';
  char* dot = strrchr(stem, '.');
  const char* slash = strrchr(stem, '/');
  // Cuts the extension only when the dot comes after the last slash, so a dot in a folder name
  // does not cut the path: "./maps/a.elm" becomes "./maps/a".
  if (dot && (!slash || dot > slash)) *dot = '\0';
  char found[IMAGE_NAME_SIZE];
  if (stem[0] && resolve_image_file_name(stem, found, sizeof(found))) minimap_picture = register_texture(found, 2);
  compass_picture = register_texture("./textures/compass", 0);
}

int rescale_minimap(ui_window* win) {
  tab_half_width = static_cast<int>(std::trunc(win->scale * 32 + 0.5f));
  // Leaves room for the close box beside the tab: at width 179 and title height 16 the half width
  // is at most 89 - 16 = 73.
  if (tab_half_width + win->title_height > win->width / 2) tab_half_width = win->width / 2 - win->title_height;
  // The old region goes first, or the title menu would also answer where the tab was before the
  // rescale.
  ctxmenu_detach_regions(win->id);
  ctxmenu_attach_region(win->title_menu, win->id, win->width / 2 - tab_half_width, 0, 2 * tab_half_width,
                        win->title_height);
  win_resize(win->id, view_size, view_size + win->title_height);
  return 1;
}

int minimap_title_menu_handler(ui_window* win, int widget_id, int mx, int my, int line) {
  return win_title_menu_handler(win, widget_id, mx, my, line);
}

void show_minimap_window(int) {
  view_size_float = minimap_effective_scale * UNSCALED_SIZE;
  view_size = static_cast<int>(view_size_float);
  // Brings a distance set elsewhere into range before the first draw and the first zoom step.
  minimap_settings.tiles_distance = clamp_distance(minimap_settings.tiles_distance);
  const int existing = mwin_get_id(MW_MINIMAP);
  // An existing window is just shown and selected; its handlers and menu entries must not be added
  // twice.
  if (win_get(existing)) {
    win_show(existing);
    win_select(existing);
    return;
  }
  const int parent = mwin_parent_is_game(MW_MINIMAP) ? game_root_window_id : -1;
  const int id = win_create(w_minimap_str, parent, 0, mwin_get_pos_x(MW_MINIMAP), mwin_get_pos_y(MW_MINIMAP), view_size,
                            view_size + CREATE_TITLE_HEIGHT,
                            WF_TITLE_TEXT | WF_OPEN_AT_CREATE | WF_MOVABLE | WF_UI_SCALED | WF_CLICK_THROUGH |
                                WF_ALPHA_BORDER | WF_OPAQUE_TOGGLE);
  ui_window* win = win_get(id);
  if (!win) return;
  mwin_set_id(MW_MINIMAP, id);
  win_set_handler(id, WHK_DRAW, draw_minimap);
  win_set_handler(id, WHK_CLICK, click_minimap);
  win_set_handler(id, WHK_HOVER, hover_minimap);
  win_set_handler(id, WHK_KEY, key_minimap);
  win_set_handler(id, WHK_RESCALE, rescale_minimap);
  win->keep_on_screen = 1;
  load_minimap_textures();
  if (win->title_menu < 0) win->title_menu = win_add_title_menu(win, cm_title_menu_str, minimap_title_menu_handler);
  // Needs the title menu from the line above, because it attaches that menu's region to the tab.
  rescale_minimap(win);
  mwin_place_after_create(MW_MINIMAP);
  ctxmenu_add_text(win->title_menu, cm_minimap_menu_str, nullptr);
  // Bound by line number, so the menu's own text must have been appended before.
  ctxmenu_bind_bool(win->title_menu, MENU_ROTATE, &rotate_minimap, "rotate_minimap");
  ctxmenu_bind_bool(win->title_menu, MENU_PIN, &pin_minimap, "pin_minimap");
  ctxmenu_bind_bool(win->title_menu, MENU_OPEN_ON_START, &minimap_settings.open_on_start, nullptr);
}

int draw_minimap(ui_window* win) {
  keep_on_screen(win);
  if (hover_flag) {
    draw_tab_and_close_box(win);
    hover_flag = 0;
  }
  const float S = view_size_float;
  // Without a picture the view is a black disc with the compass, and no actors or marks are drawn.
  if (minimap_picture == TEXTURE_NONE) {
    glPushMatrix();
    glTranslatef(0, static_cast<float>(win->title_height), 0);
    black_disc();
    if (compass_picture != TEXTURE_NONE) draw_compass();
    glPopMatrix();
    glColor3f(1, 1, 1);
    return 0;
  }
  int px, py;
  // The map's size is a divisor below, so both sides must be positive; without your position there
  // is no centre to draw round.
  if (!read_your_tile_position(&px, &py) || map_width <= 0 || map_height <= 0) return 0;
  view_transform t{};
  t.S = S;
  // For a map 64 tiles wide at distance 48 this is 96 / 384 = 0.25.
  t.f = 2 * minimap_settings.tiles_distance / (6.0f * map_width);
  t.cell_x = S / (6.0f * map_width);
  t.cell_y = S / (6.0f * map_height);
  t.picture_point(static_cast<float>(px), static_cast<float>(py), &t.mx, &t.my);

  glPushMatrix();
  glTranslatef(0, static_cast<float>(win->title_height), 0);
  // Painted back to front: the disc shows where the picture ends at the map's border, and the
  // points come last so that the compass does not cover them.
  black_disc();
  draw_picture(t);
  if (compass_picture != TEXTURE_NONE) draw_compass();
  draw_points_and_crosses(win, t);
  glPopMatrix();
  glColor3f(1, 1, 1);
  glEnable(GL_TEXTURE_2D);
  return 0;
}

int hover_minimap(ui_window* win, int x, int y) {
  const int mid = win->width / 2;
  // Reaches one title height further right than the tab, to take in the close box, and one below
  // the strip, so the tab does not vanish as the pointer nears it.
  const bool over_tab =
      mid - tab_half_width < x && x < mid + tab_half_width + win->title_height && 0 <= y && y <= 2 * win->title_height;
  if (!over_view(win, x, y) && !over_tab) return 0;
  pending_cursor = CURSOR_ARROW;
  hover_flag = 1;
  return 1;
}

int click_minimap(ui_window* win, int x, int y, int flags) {
  // Without a left click only the wheel over the disc is taken; other input returns 0 as not
  // handled.
  if (dispatch_state.left_count == 0) {
    if (!(flags & (CLICK_FLAG_WHEEL_UP | CLICK_FLAG_WHEEL_DOWN)) || !over_view(win, x, y)) return 0;
    if (flags & CLICK_FLAG_WHEEL_UP)
      zoom_in();
    else
      zoom_out();
    return 1;
  }
  // Tested before the view and the tab, since the box overlaps the tab by a pixel.
  const int close_x = win->width / 2 + tab_half_width - 1;
  if (close_x <= x && x <= close_x + win->title_height && y <= win->title_height) {
    win_hide(win->id);
    return 1;
  }
  if (y >= win->title_height) {
    if (!over_view(win, x, y)) return 0;
    actor_record* you = nullptr;
    // The actor pointer is used until the path is planned, so the registry stays held until then
    // and is released even when you have no actor.
    actor_registry_token token = acquire_registry_your_actor(&you);
    if (you) {
      int cx, cy;
      // height - y is the distance from the window's bottom, where the view ends, which is what
      // minimap_click_cell expects for b.
      minimap_click_cell(static_cast<float>(x), static_cast<float>(win->height - y), view_size_float,
                         minimap_settings.tiles_distance, you->tile_x, you->tile_y, camera_rotation, rotate_minimap,
                         &cx, &cy);
      plan_walk_path_to_cell(you, cx, cy);
    }
    release_actor_registry(token);
    return 1;
  }
  const int mid = win->width / 2;
  // A click on the tab is reported as handled; the rest of the title strip returns 0.
  return (mid - tab_half_width < x && x < mid + tab_half_width && y >= 0) ? 1 : 0;
}

int key_minimap(ui_window* win, int x, int y, unsigned key, unsigned, unsigned) {
  // Zoom keys work only with the pointer on the disc; elsewhere they are left to other handlers.
  if (!over_view(win, x, y)) return 0;
  switch (key) {
    case SDLK_PAGEUP:
    case SDLK_KP_PLUS: zoom_in(); return 1;
    case SDLK_PAGEDOWN:
    case SDLK_KP_MINUS: zoom_out(); return 1;
    default: return 0;
  }
}
