#include "document/format/format_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "document/format/stored_records.h"

namespace tamsel::format {
namespace {

std::string text(const Status& s) { return s.ok() ? "ok" : s.error().message; }
template <class T>
std::string text(const Result<T>& r) {
  return r.ok() ? "ok" : r.error().message;
}

TEST(FormatChecks, AcceptedVersions) {
  EXPECT_EQ(text(check_native_format_version(0)), "unsupported file version 0");
  EXPECT_EQ(text(check_native_format_version(1)), "ok");
  EXPECT_EQ(text(check_native_format_version(70)), "ok");
  EXPECT_EQ(text(check_native_format_version(71)), "unsupported file version 71");
}

TEST(FormatChecks, CanvasHeader) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    uint32_t tile, w, h;
    float dpi;
    const char* text;
  };
  const Case cases[] = {
      {256, 16384, 16384, 72, "ok"},
      {256, 1, 1, 300, "ok"},
      {256, 16385, 1, 72, "file has an invalid canvas size"},
      {256, 0, 10, 72, "file has an invalid canvas size"},
      {256, 10, 0, 72, "file has an invalid canvas size"},
      {256, 10, 10, 0, "file has an invalid DPI"},
      {256, 10, 10, -72, "file has an invalid DPI"},
      {256, 10, 10, nan, "file has an invalid DPI"},
      {256, 10, 10, inf, "file has an invalid DPI"},
      {256, 10, 10, std::numeric_limits<float>::denorm_min(), "ok"},
      {512, 0, 0, nan, "file tile size does not match this build"},  // tile size first
  };
  for (const Case& c : cases)
    EXPECT_EQ(text(check_canvas_header(c.tile, c.w, c.h, c.dpi)), c.text) << c.w << "x" << c.h;
}

TEST(FormatChecks, LegacyCanvasSize) {
  EXPECT_EQ(text(check_legacy_canvas_size(300, 256)), "file has an invalid canvas size");
  EXPECT_EQ(text(check_legacy_canvas_size(16640, 256)), "file has an invalid canvas size");
  EXPECT_EQ(text(check_legacy_canvas_size(1000, 256)), "file has an invalid canvas size");
  EXPECT_EQ(text(check_legacy_canvas_size(512, 128)), "file tile size does not match this build");
  auto c = check_legacy_canvas_size(512, 256);
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c->width, 512u);
  EXPECT_EQ(c->height, 512u);
  EXPECT_EQ(c->dpi, 96.0f);
  EXPECT_TRUE(check_legacy_canvas_size(16384, 256).ok());
}

TEST(FormatChecks, TileSlotCounts) {
  EXPECT_EQ(tile_slot_count(1, 1), 1u);
  EXPECT_EQ(tile_slot_count(257, 256), 2u);
  EXPECT_EQ(tile_slot_count(16384, 16384), 4096u);
  EXPECT_EQ(tile_slot_count(300, 200), 2u);
}

}  // namespace
}  // namespace tamsel::format
