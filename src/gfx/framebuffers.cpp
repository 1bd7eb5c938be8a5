/*
 * Creates, resizes and deletes off-screen render targets, logs which attachment formats the driver
 * accepts, and wraps a GL buffer object. A colour target is a framebuffer with an RGB8 texture and
 * optional depth and stencil renderbuffers; a depth target has only a depth texture set up for
 * shadow comparison. The state shared between the functions is GL's own: helpers attach to
 * whichever framebuffer is bound, so binding must come first. The create functions finish with
 * framebuffer 0 and texture 0 bound. Handles belong to the caller and are zeroed on deletion,
 * which lets a resize be a delete followed by a create.
 */
#include "gfx/framebuffers.h"

#include "config/string_utils.h"
#include "config/translations.h"
#include "engine/logging.h"
#include "gfx/extensions.h"

namespace {

// Width and height of the trial attachments. Nothing is drawn into them, only completeness and GL
// errors are read, so a small size is enough.
constexpr int probe_size = 16;

struct named_format {
  GLenum format;
  const char* name;
};
// The GL_NONE row must stay first: check_framebuffer_formats treats index 0 as "no colour
// attachment" and creates no texture for it.
const named_format colour_formats[] = {
    {GL_NONE, "NONE"},
    {GL_RGBA4, "RGBA4"},
    {GL_RGB8, "RGB8"},
    {GL_RGB5, "RGB5"},
    {GL_RGBA8, "RGBA8"},
    {GL_RGB5_A1, "RGB5_A1"},
    {GL_LUMINANCE8, "LUMINANCE8"},
    {GL_LUMINANCE8_ALPHA8, "LUMINANCE8_ALPHA8"},
    {GL_LUMINANCE16, "LUMINANCE16"},
    {GL_LUMINANCE16_ALPHA16, "LUMINANCE16_ALPHA16"},
    {GL_LUMINANCE32F_ARB, "LUMINANCE32F"},
    {GL_LUMINANCE_ALPHA32F_ARB, "LUMINANCE_ALPHA32F"},
    {GL_LUMINANCE16F_ARB, "LUMINANCE16F"},
    {GL_LUMINANCE_ALPHA16F_ARB, "LUMINANCE_ALPHA16F"},
};
struct bits_format {
  GLenum format;
  int bits;
};
// Format 0 means that nothing is attached, so the tables also cover depth without stencil and
// stencil without depth.
const bits_format depth_formats[] = {
    {0, 0}, {GL_DEPTH_COMPONENT16, 16}, {GL_DEPTH_COMPONENT24, 24}, {GL_DEPTH_COMPONENT32, 32}};
const bits_format stencil_formats[] = {{0, 0},
                                       {GL_STENCIL_INDEX1_EXT, 1},
                                       {GL_STENCIL_INDEX4_EXT, 4},
                                       {GL_STENCIL_INDEX8_EXT, 8},
                                       {GL_STENCIL_INDEX16_EXT, 16}};

// Attaches to the framebuffer bound at the time of the call, so the caller binds its own first.
// The new renderbuffer stays bound afterwards, and the caller owns the returned name.
GLuint make_render_buffer(GLenum format, int width, int height, GLenum attachment) {
  GLuint buffer = 0;
  p_glGenRenderbuffersEXT(1, &buffer);
  p_glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, buffer);
  p_glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, format, width, height);
  p_glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, attachment, GL_RENDERBUFFER_EXT, buffer);
  return buffer;
}

// A null pointer or a zero name is skipped, and the name is zeroed after deletion, so optional
// attachments and repeated calls need no check by the caller. The two helpers below keep the same
// rule.
void delete_frame_buffer(GLuint* id) {
  if (id && *id) {
    p_glDeleteFramebuffersEXT(1, id);
    *id = 0;
  }
}
void delete_render_buffer(GLuint* id) {
  if (id && *id) {
    p_glDeleteRenderbuffersEXT(1, id);
    *id = 0;
  }
}
void delete_texture(GLuint* id) {
  if (id && *id) {
    glDeleteTextures(1, id);
    *id = 0;
  }
}

}  // namespace

// A width or height of zero or less returns before any output is written. Null depth_buffer or
// stencil_buffer leaves that attachment out; frame_buffer and texture are required. Existing names
// are overwritten, not freed, so a live target goes through recreate_colour_render_target.
void create_colour_render_target(int width, int height, GLuint* frame_buffer, GLuint* depth_buffer,
                                 GLuint* stencil_buffer, GLuint* texture) {
  if (width <= 0 || height <= 0) return;
  glGenTextures(1, texture);
  p_glGenFramebuffersEXT(1, frame_buffer);
  p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, *frame_buffer);
  glBindTexture(GL_TEXTURE_2D, *texture);
  // GL's default minifying filter expects mipmaps. Only level 0 is allocated here, so without this
  // line the texture would be incomplete when sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // The null pointer allocates storage without filling it; the contents are undefined until
  // something is rendered or cleared.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  p_glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, *texture, 0);
  if (depth_buffer) *depth_buffer = make_render_buffer(GL_DEPTH_COMPONENT24, width, height, GL_DEPTH_ATTACHMENT_EXT);
  if (stencil_buffer)
    *stencil_buffer = make_render_buffer(GL_STENCIL_INDEX8_EXT, width, height, GL_STENCIL_ATTACHMENT_EXT);
  p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
}

void delete_colour_render_target(GLuint* frame_buffer, GLuint* depth_buffer, GLuint* stencil_buffer,
                                 GLuint* texture) {
  delete_frame_buffer(frame_buffer);
  delete_render_buffer(depth_buffer);
  delete_render_buffer(stencil_buffer);
  delete_texture(texture);
}

// The old contents are lost. With a size of zero or less the delete still happens and the create
// does nothing, leaving the handles at 0.
void recreate_colour_render_target(int width, int height, GLuint* frame_buffer, GLuint* depth_buffer,
                                   GLuint* stencil_buffer, GLuint* texture) {
  delete_colour_render_target(frame_buffer, depth_buffer, stencil_buffer, texture);
  create_colour_render_target(width, height, frame_buffer, depth_buffer, stencil_buffer, texture);
}

void create_depth_render_target(int width, int height, GLuint* frame_buffer, GLuint* texture) {
  if (width < 1 || height < 1) return;
  p_glGenFramebuffersEXT(1, frame_buffer);
  glGenTextures(1, texture);
  glBindTexture(GL_TEXTURE_2D, *texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, width, height, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Shadow lookups now return the result of a comparison instead of the stored depth: with
  // GL_LEQUAL, a reference of 0.4 against a stored 0.5 passes and 0.6 fails.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE_ARB, GL_COMPARE_R_TO_TEXTURE_ARB);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC_ARB, GL_LEQUAL);
  p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, *frame_buffer);
  p_glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, *texture, 0);
  // There is no colour attachment, so drawing and reading colour are switched off while this
  // framebuffer is bound; otherwise it would count as incomplete for naming a missing buffer.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
}

void delete_depth_render_target(GLuint* frame_buffer, GLuint* texture) {
  delete_frame_buffer(frame_buffer);
  delete_texture(texture);
}

void resize_depth_render_target(int width, int height, GLuint* frame_buffer, GLuint* texture) {
  delete_depth_render_target(frame_buffer, texture);
  create_depth_render_target(width, height, frame_buffer, texture);
}

// Tries one depth and stencil pair on the framebuffer already bound, next to whatever colour
// attachment it has. Both attachments are removed again before returning, so the next pair starts
// from the same state.
bool framebuffer_combination_works(GLenum depth_format, GLenum stencil_format) {
  GLuint depth = 0;
  GLuint stencil = 0;
  bool error = false;
  if (depth_format != 0) depth = make_render_buffer(depth_format, probe_size, probe_size, GL_DEPTH_ATTACHMENT_EXT);
  if (stencil_format != 0) {
    // Drains errors left by earlier calls, so that the checks below report only the stencil steps.
    while (glGetError() != GL_NO_ERROR) {
    }
    p_glGenRenderbuffersEXT(1, &stencil);
    p_glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, stencil);
    p_glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, stencil_format, probe_size, probe_size);
    error = glGetError() != GL_NO_ERROR;
    p_glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, stencil);
    // glGetError stands left of the || so that it runs, and clears its flag, even when the storage
    // call has already failed.
    error = glGetError() != GL_NO_ERROR || error;
  }
  GLenum status = p_glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
  // The status has to be read before this detaching. Attaching renderbuffer 0 is harmless where a
  // format was 0 and nothing was attached.
  p_glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
  p_glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
  delete_render_buffer(&depth);
  delete_render_buffer(&stencil);
  return !error && status == GL_FRAMEBUFFER_COMPLETE_EXT;
}

// Tries 4 depth by 5 stencil formats for each usable colour format, up to 20 log lines apiece. The
// draw and read buffers are saved first and put back at the end, once framebuffer 0 is bound
// again; the 2D texture binding ends as 0.
void check_framebuffer_formats() {
  GLint draw_buffer = 0;
  GLint read_buffer = 0;
  glGetIntegerv(GL_DRAW_BUFFER, &draw_buffer);
  glGetIntegerv(GL_READ_BUFFER, &read_buffer);
  LOG_INFO("Checking supported framebuffer formats....");
  for (int i = 0; i < static_cast<int>(sizeof(colour_formats) / sizeof(colour_formats[0])); ++i) {
    GLuint frame_buffer = 0;
    GLuint texture = 0;
    p_glGenFramebuffersEXT(1, &frame_buffer);
    p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frame_buffer);
    if (i == 0) {
      glDrawBuffer(GL_NONE);
      glReadBuffer(GL_NONE);
    } else {
      glGenTextures(1, &texture);
      glBindTexture(GL_TEXTURE_2D, texture);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(colour_formats[i].format), probe_size, probe_size, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, nullptr);
      p_glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
    }
    // Row 0 skips this check because a framebuffer without attachments is never complete; the
    // depth and stencil trial decides instead. Its 0/0 pair therefore fails and logs nothing.
    if (i == 0 || p_glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT) {
      for (const bits_format& depth : depth_formats) {
        for (const bits_format& stencil : stencil_formats) {
          if (!framebuffer_combination_works(depth.format, stencil.format)) continue;
          char depth_bits[12], stencil_bits[12], line[200];
          snprintf_capped(depth_bits, sizeof(depth_bits), "%d", depth.bits);
          snprintf_capped(stencil_bits, sizeof(stencil_bits), "%d", stencil.bits);
          const char* args[] = {colour_formats[i].name, depth_bits, stencil_bits};
          format_localised(line, sizeof(line), fbosupportedfromat_str, args, 3);
          LOG_INFO("%s", line);
        }
      }
    }
    p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    p_glDeleteFramebuffersEXT(1, &frame_buffer);
    if (texture) glDeleteTextures(1, &texture);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glDrawBuffer(static_cast<GLenum>(draw_buffer));
  glReadBuffer(static_cast<GLenum>(read_buffer));
}

// Checks the framebuffer currently bound and stays silent when it is complete. The file and line
// are the caller's, so the log entry points at the call site.
void report_framebuffer_status(const char* file, int line) {
  GLenum status = p_glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
  const char* text = nullptr;
  switch (status) {
    case GL_FRAMEBUFFER_COMPLETE_EXT:
      return;
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT:
      text = fboattachmenterror_str;
      break;
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT:
      text = fbomissingattachmenterror_str;
      break;
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT:
      // No localised text exists for this one.
      text = "Framebuffer: dimensions error";
      break;
    case GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT:
      text = fboformatserror_str;
      break;
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT:
      text = fbodrawbuffererror_str;
      break;
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT:
      text = fboreadbuffererror_str;
      break;
    case GL_FRAMEBUFFER_UNSUPPORTED_EXT:
      text = fbounsupportedfromaterror_str;
      break;
    default: {
      // Twelve bytes hold the longest 32-bit decimal, "-2147483648", with its terminator.
      char number[12], message[120];
      snprintf_capped(number, sizeof(number), "%d", static_cast<int>(status));
      const char* args[] = {number};
      format_localised(message, sizeof(message), fbounknownerror_str, args, 1);
      log_error(file, line, "%s", message);
      return;
    }
  }
  log_error(file, line, "%s", text);
}

// Generates only a name, so a GL context and the loaded extension pointers must exist before
// construction, and still at destruction. Storage comes from set_size.
GlBuffer::GlBuffer() : size_(0), id_(0) { p_glGenBuffersARB(1, &id_); }

GlBuffer::~GlBuffer() { p_glDeleteBuffersARB(1, &id_); }

// Acts on the buffer bound to target, not on id_, so bind must come first. Earlier contents are
// discarded and the new ones are undefined until written.
void GlBuffer::set_size(GLenum target, uint64_t size, GLenum usage) {
  size_ = size;
  p_glBufferDataARB(target, static_cast<GLsizeiptrARB>(size), nullptr, usage);
}

void GlBuffer::bind(GLenum target) { p_glBindBufferARB(target, id_); }

void GlBuffer::unbind(GLenum target) { p_glBindBufferARB(target, 0); }

// Maps the buffer bound to target; null means the mapping failed. The pointer is valid only until
// unmap.
void* GlBuffer::map(GLenum target, GLenum access) { return p_glMapBufferARB(target, access); }

// False means the contents may have been lost while mapped, so the caller has to fill the buffer
// again.
bool GlBuffer::unmap(GLenum target) { return p_glUnmapBufferARB(target) == GL_TRUE; }
