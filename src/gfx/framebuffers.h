// Off-screen render targets for the scene renderer (a colour target for the water
// reflection, a depth-texture target for the shadow map), two frame-buffer diagnostics, and
// GlBuffer, one GL buffer object for vertex data streamed every frame. Everything here uses
// the GL_EXT_framebuffer_object and GL_ARB_vertex_buffer_object entry points and may only
// be called while the matching extension flag holds. The caller owns the GL names; 0 means
// none. Main thread only.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>

// A texture of width x height attached as colour, and depth (24 bits) and stencil (8 bits)
// render buffers when their pointers are given. Nothing happens for a size below 1.
// Completeness is not checked; GL errors stay pending for the caller.
void create_colour_render_target(int width, int height, GLuint* frame_buffer, GLuint* depth_buffer,
                                 GLuint* stencil_buffer, GLuint* texture);
// Deletes every id that is not 0 and sets it to 0; any pointer may be null.
void delete_colour_render_target(GLuint* frame_buffer, GLuint* depth_buffer, GLuint* stencil_buffer,
                                 GLuint* texture);
void recreate_colour_render_target(int width, int height, GLuint* frame_buffer, GLuint* depth_buffer,
                                   GLuint* stencil_buffer, GLuint* texture);
// A depth texture set up for shadow lookups, attached as depth with no colour buffers.
void create_depth_render_target(int width, int height, GLuint* frame_buffer, GLuint* texture);
void delete_depth_render_target(GLuint* frame_buffer, GLuint* texture);
void resize_depth_render_target(int width, int height, GLuint* frame_buffer, GLuint* texture);

// Logs every colour, depth and stencil format combination that makes a complete frame buffer.
void check_framebuffer_formats();
// With the probe's frame buffer bound: whether these depth and stencil formats (0 = none)
// complete it without a GL error.
bool framebuffer_combination_works(GLenum depth_format, GLenum stencil_format);
// Logs the status of the bound frame buffer under the caller's position unless complete.
void report_framebuffer_status(const char* file, int line);

class GlBuffer {
 public:
  GlBuffer();
  ~GlBuffer();
  GlBuffer(const GlBuffer&) = delete;
  GlBuffer& operator=(const GlBuffer&) = delete;

  // Allocates size bytes without data for the buffer bound to target.
  void set_size(GLenum target, uint64_t size, GLenum usage);
  void bind(GLenum target);
  static void unbind(GLenum target);
  // Maps the buffer bound to target; null on failure.
  static void* map(GLenum target, GLenum access);
  // False when GL reports the data lost while mapped.
  static bool unmap(GLenum target);

  uint64_t size() const { return size_; }
  GLuint id() const { return id_; }

 private:
  uint64_t size_;
  GLuint id_;
};
