#include "app/startup.h"

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/notice.h"

namespace tamsel::app {
namespace {


TEST(Startup, BuildIdAndSessionLine) {
  EXPECT_EQ(build_id_from_text(std::nullopt), "unstamped");
  EXPECT_EQ(build_id_from_text(std::string(" \n\r\n  ")), "unstamped");
  EXPECT_EQ(build_id_from_text(std::string("  1a2b3c \n")), "1a2b3c");
  EXPECT_EQ(session_start_line("1a2b3c", 4242, false),
            "session start: Tamsel 0.9.0 build 1a2b3c x86_64 linux pid=4242 input_trace=off");
}

TEST(Notice, NewNoticeReplacesTitleAndBodyTogether) {
  AppState state;
  set_notice(state, "Save failed", "The disk is full.");
  set_notice(state, "", "");
  ASSERT_TRUE(state.notice.has_value());
  EXPECT_EQ(*state.notice, (Notice{"", ""}));
  set_notice(state, "Export finished", "Saved 12 frames.");
  EXPECT_EQ(*state.notice, (Notice{"Export finished", "Saved 12 frames."}));
}

}  // namespace
}  // namespace tamsel::app
