// Shared by the tests of this folder's windows: the font fixture's fonts and recording draw
// target, the English texts, an empty console that writes no chat log, and an empty window
// table and context-menu registry with no managed window recorded, before and after each test.
#pragma once

#include <gtest/gtest.h>

#include "chat/text_buffer.h"
#include "config/translations.h"
#include "gfx/font_fixture.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"

namespace window_test {

class WindowFixture : public font_test::FontFixture {
 protected:
  void SetUp() override {
    FontFixture::SetUp();
    ASSERT_TRUE(font_load_all());
    static const bool strings_ready = (init_localised_strings(), true);
    (void)strings_ready;
    init_text_buffer();
    log_chat = 0;
    empty_window_table();
  }
  void TearDown() override {
    empty_window_table();
    cleanup_text_buffers();
    FontFixture::TearDown();
  }
  static void empty_window_table() {
    win_free_all();
    ctxmenu_free_all();
    for (int i = 0; i < MANAGED_WINDOW_COUNT; ++i) mwin_set_id(i, -1);
  }
};

}  // namespace window_test
