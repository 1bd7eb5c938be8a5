// The real client in the demo world, on a private X server: a note made in the notepad
// (Ctrl+N, "New Category", its name typed into the prompt) and saved with "Save Notes" is
// there again after the client starts anew.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/demo_client.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

bool near(int v, int want, int by = 40) { return std::abs(v - want) < by; }
// The notepad's buttons, drawn in the windows' brown (196, 145, 99); the square's sunlit
// paving, a greyer tan, stays out.
bool brown(int r, int g, int b) { return near(r, 196, 20) && near(g, 145, 20) && near(b, 99, 20); }

// At scale 1 the notepad and URL window opens at its default place with its fixed size: the
// middles of "New Category" and "Save Notes", the middle of the main tab (where the prompt is
// centred), the tag of the notepad's "Main" tab and the first row of note buttons below the
// two buttons.
constexpr int NEW_X = 237, SAVE_X = 471, BUTTONS_Y = 170;
constexpr int TAB_MIDDLE_X = 368, TAB_MIDDLE_Y = 290;
constexpr int MAIN_TAG_X = 130, MAIN_TAG_Y = 131;
constexpr int ROW_X = 125, ROW_Y = 185, ROW_WIDTH = 460, ROW_HEIGHT = 40;

class NotepadProgram : public DemoClientProgram {
 protected:
  NotepadProgram() : DemoClientProgram(720) {}

  std::string notes_file() const { return dir + "/home/.local/share/Orvane/demo/notes.xml"; }

  // Opens the notepad; the brown of its buttons' row once it shows.
  int open_notepad() {
    move_to(400, 300);
    key("ctrl+n");
    auto shown = [](const screenshot& s) {
      return s.count(NEW_X - 40, BUTTONS_Y - 8, 80, 16, brown) > 20 && s.count(SAVE_X - 40, BUTTONS_Y - 8, 80, 16, brown) > 20;
    };
    screenshot s = capture_when(shown);
    EXPECT_TRUE(shown(s)) << "no notepad";
    return s.count(ROW_X, ROW_Y, ROW_WIDTH, ROW_HEIGHT, brown);
  }
};

}  // namespace

TEST_F(NotepadProgram, ASavedNoteComesBackAfterARestart) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  ASSERT_TRUE(start_and_log_in(server, "Scribe"));
  const int empty_row = open_notepad();
  if (HasFailure()) return;

  click_at(NEW_X, BUTTONS_Y);
  move_to(TAB_MIDDLE_X, TAB_MIDDLE_Y);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the prompt opens with the next frame
  type("Market");
  key("Return");
  // The new note's tab opens over the main tab: back to "Main" to see its button.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  click_at(MAIN_TAG_X, MAIN_TAG_Y);
  auto note_row = [&](const screenshot& s) { return s.count(ROW_X, ROW_Y, ROW_WIDTH, ROW_HEIGHT, brown) > empty_row + 40; };
  ASSERT_TRUE(note_row(capture_when(note_row))) << "no button for the new note";

  click_at(SAVE_X, BUTTONS_Y);
  for (int i = 0; i < 100 && read_file(notes_file()).find("NAME=\"Market\"") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_NE(read_file(notes_file()).find("<NOTE NAME=\"Market\""), std::string::npos) << read_file(notes_file());

  ASSERT_NE(end_program(), -1);
  start_client(server.port());
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(log_in(server, "Scribe"));
  open_notepad();
  EXPECT_TRUE(note_row(capture_when(note_row))) << "the saved note did not come back";
}
