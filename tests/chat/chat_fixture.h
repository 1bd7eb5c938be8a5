// Shared by the chat tests: fonts, the options table and the English texts; a fresh text
// buffer, window manager, command table and history for each test; and, for the tests that
// look at what the client sends, a scripted test server that the connection is attached to.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "chat/afk.h"
#include "chat/aliases.h"
#include "chat/chat_window.h"
#include "chat/command_table.h"
#include "chat/console.h"
#include "chat/console_commands.h"
#include "chat/filters.h"
#include "chat/input_line.h"
#include "chat/ignores.h"
#include "chat/server_text.h"
#include "chat/text_buffer.h"
#include "config/translations.h"
#include "core/events.h"
#include "core/main_loop.h"
#include "gfx/font_fixture.h"
#include "gfx/gl_window.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "io/ovpathwrapper.h"
#include "login/login.h"
#include "net/connection.h"
#include "net/dispatcher.h"
#include "net/message_types.h"
#include "support/test_support.h"
#include "test_server/test_server.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"

namespace chat_test {

using bytes = std::vector<uint8_t>;

inline bytes text_bytes(const std::string& text) { return bytes(text.begin(), text.end()); }

// The newest line of the text buffer, "" when it is empty.
inline std::string newest_line() {
  if (last_text_line < 0 || !text_buffer[last_text_line].text) return "";
  return std::string(text_buffer[last_text_line].text, text_buffer[last_text_line].length);
}

class ChatTest : public font_test::FontFixture {
 protected:
  static inline uint32_t now = 100000;
  static uint32_t fake_clock() { return now; }

  void SetUp() override {
    FontFixture::SetUp();
    ASSERT_TRUE(font_load_all());
    for (uint64_t& index : font_category_index) index = 0;
    static const bool strings_ready = (init_localised_strings(), true);
    (void)strings_ready;
    orvane_test::LogWatch logging_started;
    make_dir_chain(server_config_dir(), 0);
    init_text_buffer();
    log_chat = 0;

    win_free_all();
    ctxmenu_free_all();
    for (int i = 0; i < MANAGED_WINDOW_COUNT; ++i) mwin_set_id(i, -1);
    game_root_window_id = -1;
    window_width = 800;
    window_height = 600;
    ui_scale = 1.0f;
    hud_x = hud_y = 0;
    win_clock = fake_clock;

    caps_filter = 1;
    console_input_at_top = 0;
    windowed_chat = 1;
    emote_filter = 1;
    summoning_filter = 0;
    away_state = 0;
    location_request_mode = 0;
    help_command_enabled = 1;
    last_pm_partner[0] = '\0';
    // Empty filter, ignore and alias lists: the files of an earlier test are gone.
    use_global_filters = 1;
    use_global_ignores = 1;
    save_ignores = 1;
    for (const char* list : {"local_filters.txt", "local_ignores.txt", "alias.ini"}) remove_in_config_dir(list);
    read_filter_files();
    read_ignore_files();
    load_alias_ini();
    forget_storage_listing();
    set_storage_filter("");
    reset_server_text_state();
    reset_dispatcher_state();
    end_completion();
    history_destroy();
    command_cleanup();
    set_login_name("Tester");
  }
  void TearDown() override {
    win_free_all();
    ctxmenu_free_all();
    command_cleanup();
    history_destroy();
    end_completion();
    cleanup_text_buffers();
    FontFixture::TearDown();
  }

  // The input line as it stands.
  static std::string input() { return std::string(input_text_line.text, input_text_line.length); }
};

// The connection is attached to a test server: every frame the client sends arrives there.
class ConnectedChatTest : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(orvane_test::attach_connection_to(server));
  }
  void TearDown() override {
    cleanup_tcp();
    ChatTest::TearDown();
  }

  // The next frame the client sends.
  std::optional<test_server::Frame> sent() {
    flush_send_buffer();
    return server.next_frame(5000);
  }
  // Nothing went out: a marker sent now is the next frame the server sees.
  void expect_nothing_sent(const std::string& why) {
    char marker[] = "marker line";
    loop_time_ms += 2000;
    send_chat_line(marker, static_cast<int>(strlen(marker)));
    auto frame = sent();
    ASSERT_TRUE(frame) << why;
    EXPECT_EQ(frame->payload, text_bytes(marker)) << why;
    loop_time_ms += 2000;
  }

  static test_server::Server::Options quiet() {
    test_server::Server::Options options;
    options.log = nullptr;
    return options;
  }

  test_server::Server server{quiet()};
};

}  // namespace chat_test
