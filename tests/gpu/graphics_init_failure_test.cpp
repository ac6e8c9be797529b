#include "gpu/graphics_init_failure.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/temp_dir.h"

namespace tamsel::gpu {
namespace {

TEST(SanitizeBackendDetail, FoldsLineBreaksDropsControlsAndFallsBack) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"", "no backend detail supplied"},
      {" \t\r\n  \n", "no backend detail supplied"},
      {"\xC2\xA0\xE3\x80\x80", "no backend detail supplied"},  // no-break and ideographic spaces only
      {"a\r\n\r\nb", "a b"},
      {"a \nb", "a b"},  // a line feed after a blank adds nothing
      {"a  b", "a  b"},  // ordinary blanks are not folded
      {"\nstart", " start"},
      {"es\x1b" "c", "esc"},
      {"c1\xC2\x85\xC2\x9F" "x", "c1x"},  // C1 controls vanish
      {"tab\tend ", "tab end "},
      {"bad\xFFutf8", "bad\xEF\xBF\xBDutf8"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_backend_detail(c.input), c.expected) << c.input;
}

TEST(SanitizeBackendDetail, KeepsAtMost768BytesWithoutSplittingACharacter) {
  EXPECT_EQ(sanitize_backend_detail(std::string(800, 'x')), std::string(768, 'x'));
  // 766 ASCII bytes, then a three-byte character spanning bytes 767..769.
  const std::string euro = "\xE2\x82\xAC";
  const std::string out = sanitize_backend_detail(std::string(766, 'x') + euro + "tail");
  EXPECT_EQ(out, std::string(766, 'x'));
  EXPECT_EQ(sanitize_backend_detail(std::string(765, 'x') + euro + "tail"), std::string(765, 'x') + euro);
}

TEST(GraphicsInitFailure, MessagesFollowTheTemplate) {
  const auto f = device_request_failure("VK_ERROR_INITIALIZATION_FAILED");
  EXPECT_EQ(f.detail, "request_device: VK_ERROR_INITIALIZATION_FAILED");
  EXPECT_EQ(graphics_init_failure_text(f.detail, f.guidance),
            "Tamsel couldn't initialize the graphics device.\n\nYour GPU driver couldn't create the graphics device "
            "Tamsel needs. Updating your graphics driver usually fixes this.\n\n(Details: request_device: "
            "VK_ERROR_INITIALIZATION_FAILED)");
  EXPECT_EQ(surface_creation_failure("x").detail, "create_surface: x");
  EXPECT_EQ(adapter_request_failure("none").detail, "request_adapter: none");
  EXPECT_EQ(missing_immediates_failure().detail, "adapter lacks Features::IMMEDIATES");
  // A driver's text goes into the box only sanitised: no line breaks or escapes.
  EXPECT_EQ(device_request_failure("lost\n\x1b[31mred").detail, "request_device: lost [31mred");
  EXPECT_EQ(surface_creation_failure("").detail, "create_surface: no backend detail supplied");
  EXPECT_EQ(graphics_init_failure_text("", ""), "Tamsel couldn't initialize the graphics device.\n\n\n\n(Details: )");
}

// The box goes to the message sink (no real box in tests) and the process ends
// with exit code 1.
TEST(GraphicsInitFailureDeathTest, ShowsTheBoxAndExitsWithCodeOne) {
  // Forked child (the default style): it shares the parent's temporary folder.
  tamsel::testing::TempDir dir;
  const std::string sink = (dir.path() / "sink.txt").string();
  const auto f = adapter_request_failure("no adapter");
  EXPECT_EXIT(
      {
        setenv("TAMSEL_MESSAGE_SINK", sink.c_str(), 1);
        show_graphics_init_failure(f.detail, f.guidance);
      },
      ::testing::ExitedWithCode(1), "");
  std::ifstream in(sink);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "Tamsel can't start\tTamsel couldn't initialize the graphics device.\\n\\nNo DirectX 12 or Vulkan capable "
            "GPU was found. Tamsel needs a reasonably modern graphics driver. Try updating yours.\\n\\n(Details: "
            "request_adapter: no adapter)\n");
}

}  // namespace
}  // namespace tamsel::gpu
