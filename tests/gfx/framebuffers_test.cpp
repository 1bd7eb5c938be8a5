// Render targets and buffer objects on Mesa's real context: made, bound, drawn into, read
// back and deleted.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>

#include "gfx/extensions.h"
#include "gfx/framebuffers.h"
#include "gfx/gl_test_window.h"

namespace {

// Checks the helpers that create, resize and delete off-screen colour and depth targets, and the
// GlBuffer wrapper, by asking GL itself about the results. SetUp opens a window and initialises
// extension support before a test body makes its first p_gl call. Object ids travel through
// variables the test owns: creation fills them and deletion sets them to zero. GL keeps errors
// pending until they are read, so each test ends by draining them, in most cases expecting none.
class FramebufferTest : public orvane_test::GameWindowTest {
 protected:
  void SetUp() override {
    GameWindowTest::SetUp();
    // GTEST_SKIP in the base SetUp returns only from that function, so without this check a run
    // with no display would go on to open a window.
    if (IsSkipped()) return;
    open_with_mode(4);
    init_gl_extension_support();
    // A fatal failure inside SetUp keeps the test body from running, so no test goes on without
    // these extensions.
    ASSERT_TRUE(gl_extension_present(ext_framebuffer_object));
    ASSERT_TRUE(gl_extension_present(arb_vertex_buffer_object));
  }
  static void read_pixel(int x, int y, GLubyte rgba[4]) { glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba); }
};

TEST_F(FramebufferTest, ColourTargetIsDrawnIntoReadBackAndDeleted) {
  GLuint frame_buffer = 0, depth = 0, stencil = 0, texture = 0;
  create_colour_render_target(64, 32, &frame_buffer, &depth, &stencil, &texture);
  ASSERT_NE(frame_buffer, 0u);
  ASSERT_NE(depth, 0u);
  ASSERT_NE(stencil, 0u);
  ASSERT_NE(texture, 0u);

  p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frame_buffer);
  // Mesa may refuse separate depth and stencil buffers; the colour target must stand alone.
  GLenum status = p_glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
  if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
    // The target is unbound before it is deleted, and the null pointers then ask for one without
    // depth and stencil buffers.
    p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    delete_colour_render_target(&frame_buffer, &depth, &stencil, &texture);
    create_colour_render_target(64, 32, &frame_buffer, nullptr, nullptr, &texture);
    p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frame_buffer);
    status = p_glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
  }
  ASSERT_EQ(status, static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT));
  report_framebuffer_status(__FILE__, __LINE__);

  glViewport(0, 0, 64, 32);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // The right half green through a scissored clear, which needs no shader compiled.
  glEnable(GL_SCISSOR_TEST);
  // glClear obeys the scissor box but not the viewport. The box covers x from 32 to 63, so the
  // pixel at x = 5 stays red and the one at x = 60 turns green.
  glScissor(32, 0, 32, 32);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  GLubyte left[4], right[4];
  // glReadPixels reads the bound framebuffer, so both reads must come before the unbinding below.
  read_pixel(5, 16, left);
  read_pixel(60, 16, right);
  EXPECT_EQ(left[0], 255);
  EXPECT_EQ(left[1], 0);
  EXPECT_EQ(right[0], 0);
  EXPECT_EQ(right[1], 255);
  p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);

  // The texture holds what was drawn.
  GLubyte pixels[64 * 32 * 4];
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  // Four bytes per pixel, 64 pixels per row: (16 * 64 + 60) * 4 + 1 = 4337 is the green byte of
  // pixel (60, 16), and 4116 is the red byte of (5, 16).
  EXPECT_EQ(pixels[(16 * 64 + 60) * 4 + 1], 255);
  EXPECT_EQ(pixels[(16 * 64 + 5) * 4 + 0], 255);

  // Deletion zeroes the variable, so the id is saved to ask GL whether the object is really gone.
  GLuint kept = frame_buffer;
  delete_colour_render_target(&frame_buffer, &depth, &stencil, &texture);
  EXPECT_EQ(frame_buffer, 0u);
  EXPECT_EQ(texture, 0u);
  EXPECT_FALSE(p_glIsFramebufferEXT(kept));
  EXPECT_EQ(log_pending_gl_errors(__FILE__, __LINE__), 0u);
}

TEST_F(FramebufferTest, SizesBelowOneMakeNothingAndZeroIdsDeleteNothing) {
  // Non-zero starting values show that a refused creation leaves the caller's ids untouched.
  GLuint frame_buffer = 7, depth = 8, stencil = 9, texture = 10;
  create_colour_render_target(0, 32, &frame_buffer, &depth, &stencil, &texture);
  EXPECT_EQ(frame_buffer, 7u);
  EXPECT_EQ(texture, 10u);
  delete_colour_render_target(nullptr, nullptr, nullptr, nullptr);
  GLuint none[4] = {};
  delete_colour_render_target(&none[0], &none[1], &none[2], &none[3]);
  EXPECT_EQ(none[0] | none[1] | none[2] | none[3], 0u);
  EXPECT_EQ(log_pending_gl_errors(__FILE__, __LINE__), 0u);
}

TEST_F(FramebufferTest, DepthTargetResizesAndResizingToNothingOnlyDeletes) {
  GLuint frame_buffer = 0, texture = 0;
  create_depth_render_target(256, 256, &frame_buffer, &texture);
  ASSERT_NE(frame_buffer, 0u);
  p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frame_buffer);
  EXPECT_EQ(p_glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT));
  p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);

  resize_depth_render_target(1, 1, &frame_buffer, &texture);
  ASSERT_NE(texture, 0u);
  GLint width = 0;
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  EXPECT_EQ(width, 1);

  // One dimension below one is enough: the old target goes and both ids become zero.
  resize_depth_render_target(0, 5, &frame_buffer, &texture);
  EXPECT_EQ(frame_buffer, 0u);
  EXPECT_EQ(texture, 0u);
  EXPECT_EQ(log_pending_gl_errors(__FILE__, __LINE__), 0u);
}

TEST_F(FramebufferTest, FormatProbeRestoresTheDrawBuffer) {
  GLint before = 0, after = 0;
  glGetIntegerv(GL_DRAW_BUFFER, &before);
  check_framebuffer_formats();
  glGetIntegerv(GL_DRAW_BUFFER, &after);
  EXPECT_EQ(before, after);
  GLuint probe = 0;
  p_glGenFramebuffersEXT(1, &probe);
  p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, probe);
  // With no colour attachment, the framebuffer counts as complete only when its draw and read
  // buffers are GL_NONE.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  EXPECT_TRUE(framebuffer_combination_works(GL_DEPTH_COMPONENT24, 0));
  p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  p_glDeleteFramebuffersEXT(1, &probe);
  // GL_BACK is valid only for the window's own framebuffer, so this has to follow the unbinding.
  glDrawBuffer(GL_BACK);
  glReadBuffer(GL_BACK);
  log_pending_gl_errors(__FILE__, __LINE__);
}

TEST_F(FramebufferTest, BufferObjectStreamsVertexData) {
  const float vertices[6] = {1, 2, 3, 4, 5, 6};
  {
    // The inner scope destroys the buffer before the last error check, so an error raised by its
    // destruction would be counted too.
    GlBuffer buffer;
    ASSERT_NE(buffer.id(), 0u);
    buffer.bind(GL_ARRAY_BUFFER_ARB);
    buffer.set_size(GL_ARRAY_BUFFER_ARB, sizeof(vertices), GL_DYNAMIC_DRAW_ARB);
    EXPECT_EQ(buffer.size(), sizeof(vertices));
    buffer.bind(GL_ARRAY_BUFFER_ARB);
    void* mapped = GlBuffer::map(GL_ARRAY_BUFFER_ARB, GL_WRITE_ONLY_ARB);
    ASSERT_NE(mapped, nullptr);
    memcpy(mapped, vertices, sizeof(vertices));
    EXPECT_TRUE(GlBuffer::unmap(GL_ARRAY_BUFFER_ARB));
    float back[6] = {};
    // GL refuses to read back a buffer that is still mapped, so the unmap comes first.
    p_glGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, sizeof(back), back);
    EXPECT_EQ(memcmp(back, vertices, sizeof(back)), 0);
    GlBuffer::unbind(GL_ARRAY_BUFFER_ARB);
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &bound);
    EXPECT_EQ(bound, 0);
    // Unmapping what is not mapped is an error GL reports, not a success.
    buffer.bind(GL_ARRAY_BUFFER_ARB);
    EXPECT_FALSE(GlBuffer::unmap(GL_ARRAY_BUFFER_ARB));
    // Clears the error just provoked, so that the final check counts only unexpected ones.
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  EXPECT_EQ(log_pending_gl_errors(__FILE__, __LINE__), 0u);
}

}  // namespace
