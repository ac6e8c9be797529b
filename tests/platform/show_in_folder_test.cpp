// Showing a file in its folder: the programs tried and their arguments.

#include "platform/show_in_folder.h"

#include <gtest/gtest.h>

namespace tamsel::platform {
namespace {

TEST(ShowInFolder, PathsTravelAsEncodedUrisInArgumentsOfTheirOwn) {
  EXPECT_EQ(file_uri("/home/a b/-x,y%.png"), "file:///home/a%20b/-x%2Cy%25.png");
  EXPECT_EQ(file_uri("/tmp/\xc3\xa9t\xc3\xa9;rm -rf"), "file:///tmp/%C3%A9t%C3%A9%3Brm%20-rf");

  const auto present = show_in_folder_plan("/home/a b/-pic,1.png", true);
  ASSERT_EQ(present.size(), 2u);
  EXPECT_EQ(present[0][0], "dbus-send");
  EXPECT_EQ(present[0][8], "array:string:file:///home/a%20b/-pic%2C1.png");
  EXPECT_EQ(present[0].back(), "string:");
  EXPECT_EQ(present[1], (std::vector<std::string>{"xdg-open", "file:///home/a%20b"}));

  // A file that is gone: only its folder opens.
  EXPECT_EQ(show_in_folder_plan("/home/gone.png", false),
            (std::vector<std::vector<std::string>>{{"xdg-open", "file:///home"}}));
  // A relative path is taken from the current folder.
  const auto relative = show_in_folder_plan("-n.png", false);
  ASSERT_EQ(relative.size(), 1u);
  EXPECT_EQ(relative[0][1], file_uri(std::filesystem::current_path()));
}

TEST(ShowInFolder, TheRunnerStartsNoShell) {
  EXPECT_TRUE(run_program_and_wait({"true"}));
  EXPECT_FALSE(run_program_and_wait({"false"}));
  EXPECT_FALSE(run_program_and_wait({"tamsel-no-such-program"}));
  EXPECT_FALSE(run_program_and_wait({"sh; exit 0"}));
  EXPECT_FALSE(run_program_and_wait({}));
}

}  // namespace
}  // namespace tamsel::platform
