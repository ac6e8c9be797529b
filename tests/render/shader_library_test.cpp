#include "render/shader_library.h"

#include <gtest/gtest.h>

namespace tamsel::render {
namespace {

TEST(ShaderLibrary, EveryShaderIsSpirv) {
  for (std::size_t i = 0; i < kShaderCount; ++i) {
    const auto id = static_cast<ShaderId>(i);
    const auto words = shader_spirv(id);
    ASSERT_GT(words.size(), 5u) << shader_name(id);
    EXPECT_EQ(words[0], 0x07230203u) << shader_name(id);
  }
}

TEST(StoredText, RoundTripsAndHidesTheText) {
  const std::string text = "#version 450\nvoid main() {} // \xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\xA8";
  for (std::uint64_t seed : {0ull, 1ull, 0xDEADBEEFCAFEF00Dull}) {
    const auto blob = scramble_text(text, seed);
    ASSERT_EQ(blob.size(), text.size() + 8);
    EXPECT_EQ(std::string(blob.begin() + 8, blob.end()).find("version"), std::string::npos);
    EXPECT_EQ(unscramble_stored_text(blob), text);
  }
  // Only the seed: the empty text; shorter still: nothing to restore.
  EXPECT_EQ(unscramble_stored_text(scramble_text("", 42)), "");
  EXPECT_EQ(unscramble_stored_text(std::vector<std::uint8_t>(3, 1)), "");
}

TEST(StoredText, InvalidUtf8BecomesReplacementCharacters) {
  const std::string replacement = "\xEF\xBF\xBD";
  struct Case {
    std::string stored;
    std::string expected;
  };
  const Case cases[] = {
      {"a\xFF" "b", "a" + replacement + "b"},
      {"\xC0\xAF", replacement + replacement},          // overlong lead bytes
      {"x\xE2\x82", "x" + replacement},                 // truncated at the end: one replacement
      {"\xE2\x82" "A", replacement + "A"},              // cut by an ASCII byte
      {"\xED\xA0\x80", replacement + replacement + replacement},  // a surrogate
      {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},  // above U+10FFFF
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unscramble_stored_text(scramble_text(c.stored, 7)), c.expected);
  }
}

}  // namespace
}  // namespace tamsel::render
