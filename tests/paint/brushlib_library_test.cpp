// The brush library file: round trips, the version the writer picks, the
// reader's refusals of damaged, truncated and newer files, the reading rules
// of stored values, older flat records, and the staged save.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "paint/brush_textures.h"
#include "paint/brushlib_records.h"
#include "paint/brushlib_store.h"
#include "platform/staging_file.h"

namespace tamsel::paint {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> library_encoded(const std::vector<BrushData>& a, const std::vector<BrushData>& b = {}) {
  auto bytes = encode_brush_library(a, b);
  EXPECT_TRUE(bytes) << bytes.error().message;
  return bytes ? *bytes : std::vector<uint8_t>{};
}

uint32_t library_version_of(const std::vector<uint8_t>& bytes) {
  uint32_t v = 0;
  std::memcpy(&v, bytes.data() + 8, 4);
  return v;
}

BrushLibrary library_loaded(BrushLibraryLoad load) {
  EXPECT_TRUE(std::holds_alternative<BrushLibrary>(load));
  auto* lib = std::get_if<BrushLibrary>(&load);
  return lib ? std::move(*lib) : BrushLibrary{};
}

bool library_unreadable(const BrushLibraryLoad& load) {
  const auto* p = std::get_if<BrushLibraryProtected>(&load);
  return p && p->reason == BrushLibraryProtected::Reason::unreadable;
}

BrushData library_rich_brush() {
  BrushData b = default_brush();
  b.name = "Grainy Ünïcode";
  b.folder = "Texture";
  b.tip = tip_image_from_pixels({1, 2, 3, 4, 5, 6}, 3, 2);
  BrushTexture tex;
  tex.pixels = {0, 64, 191, 255};
  tex.width = 2;
  tex.height = 2;
  tex.mode = TextureMode::height;
  apply_texture_adjustments(tex, 0.1f, 0.5f, true);
  b.paper_texture = std::make_shared<const BrushTexture>(tex);
  b.size_dynamics.curve = PressureCurve::make_points({{0, 0.1f}, {0.5f, 0.7f}, {1, 1}});
  b.extra_tips = {tip_image_from_pixels({9}, 1, 1), tip_image_from_pixels({7, 8}, 2, 1)};
  b.blend_mode = 28;
  b.ribbon = true;
  b.mix_amount = 0.25f;
  b.auto_spacing = true;
  b.tail_aggressiveness = 0.5f;
  b.stabilizer_delay = 12;
  b.stabilizer_extra = 0.5f;
  b.pack = "My Pack";
  b.blur = false;
  b.smudge = true;
  return b;
}

TEST(BrushLibraryFile, RoundTripKeepsEveryField) {
  const BrushData b = library_rich_brush();
  const auto bytes = library_encoded({b, default_brush()}, {default_brush()});
  EXPECT_EQ(std::memcmp(bytes.data(), "BWBRUSH\x01", 8), 0);
  EXPECT_EQ(library_version_of(bytes), 21u);
  const BrushLibrary lib = library_loaded(read_brush_library_bytes(bytes));
  ASSERT_EQ(lib.user_presets.size(), 2u);
  ASSERT_EQ(lib.overrides.size(), 1u);
  const BrushData& r = lib.user_presets[0];
  EXPECT_EQ(r.name, b.name);
  EXPECT_EQ(r.folder, b.folder);
  ASSERT_TRUE(r.tip);
  EXPECT_EQ(r.tip->pixels, b.tip->pixels);
  ASSERT_TRUE(r.paper_texture);
  EXPECT_EQ(r.paper_texture->pixels, b.paper_texture->pixels) << "the adjustment is made again on reading";
  EXPECT_EQ(r.paper_texture->unadjusted_pixels, b.paper_texture->unadjusted_pixels);
  EXPECT_EQ(r.paper_texture->mode, TextureMode::height);
  EXPECT_EQ(r.size_dynamics, b.size_dynamics);
  ASSERT_EQ(r.extra_tips.size(), 2u);
  EXPECT_EQ(r.extra_tips[1]->pixels, b.extra_tips[1]->pixels);
  EXPECT_EQ(r.blend_mode, 28);
  EXPECT_TRUE(r.ribbon);
  EXPECT_FLOAT_EQ(r.mix_amount, 0.25f);
  EXPECT_TRUE(r.auto_spacing);
  EXPECT_FLOAT_EQ(r.tail_aggressiveness, 0.5f);
  EXPECT_FLOAT_EQ(r.stabilizer_delay, 12);
  EXPECT_FLOAT_EQ(r.stabilizer_extra, 0.5f);
  EXPECT_EQ(r.pack, "My Pack");
  EXPECT_TRUE(r.smudge);
  // Written again, the library is byte for byte the same.
  EXPECT_EQ(library_encoded(lib.user_presets, lib.overrides), bytes);
}

TEST(BrushLibraryFile, WriterPicksTheLowestVersionThatKeepsTheData) {
  EXPECT_EQ(library_encoded({}, {}).size(), 28u);
  EXPECT_EQ(library_version_of(library_encoded({}, {})), 17u);
  struct Case {
    const char* what;
    void (*set)(BrushData&);
    uint32_t version;
  };
  const Case cases[] = {
      {"defaults", [](BrushData&) {}, 17},
      {"auto spacing", [](BrushData& b) { b.auto_spacing = true; }, 18},
      {"tail", [](BrushData& b) { b.tail_aggressiveness = 0.2f; }, 19},
      {"extra 0.15", [](BrushData& b) { b.stabilizer_extra = 0.15f; }, 17},
      {"extra 0", [](BrushData& b) { b.stabilizer_extra = 0; }, 17},
      {"extra negative", [](BrushData& b) { b.stabilizer_extra = -1; }, 17},
      {"extra 0.5", [](BrushData& b) { b.stabilizer_extra = 0.5f; }, 20},
      {"delay", [](BrushData& b) { b.stabilizer_delay = 3; }, 20},
      {"blank pack", [](BrushData& b) { b.pack = " \t"; }, 17},
      {"pack", [](BrushData& b) { b.pack = "P"; }, 21},
  };
  for (const Case& c : cases) {
    BrushData b;
    c.set(b);
    // The deciding record may be in either list.
    EXPECT_EQ(library_version_of(library_encoded({default_brush()}, {b})), c.version) << c.what;
    const BrushLibrary lib = library_loaded(read_brush_library_bytes(library_encoded({b})));
    ASSERT_EQ(lib.user_presets.size(), 1u) << c.what;
  }
}

TEST(BrushLibraryFile, EncoderLimits) {
  std::vector<BrushData> many(65535);
  EXPECT_TRUE(encode_brush_library(many, many));
  many.emplace_back();
  auto refused = encode_brush_library(many, {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "encode refused: brush record count exceeds limit 65535");
  BrushData tips;
  tips.extra_tips.resize(65536);
  refused = encode_brush_library({tips}, {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "encode refused: extra tip count exceeds limit 65535");
}

TEST(BrushLibraryFile, DamagedTruncatedAndNewerFilesAreProtected) {
  const auto good = library_encoded({library_rich_brush()}, {default_brush()});
  // Every truncation of a valid file is refused as a whole.
  for (std::size_t n = 0; n < good.size(); ++n) {
    ASSERT_TRUE(library_unreadable(read_brush_library_bytes({good.data(), n}))) << n << " bytes";
  }
  auto bad_magic = good;
  bad_magic[7] = 0x02;
  EXPECT_TRUE(library_unreadable(read_brush_library_bytes(bad_magic)));
  auto version = good;
  std::memset(version.data() + 8, 0, 4);
  EXPECT_TRUE(library_unreadable(read_brush_library_bytes(version)));
  version[8] = 22;
  const auto newer = read_brush_library_bytes(version);
  ASSERT_TRUE(std::holds_alternative<BrushLibraryProtected>(newer));
  EXPECT_EQ(std::get<BrushLibraryProtected>(newer).reason, BrushLibraryProtected::Reason::newer_version);
  EXPECT_EQ(std::get<BrushLibraryProtected>(newer).version, 22u);
  // A forged count above the list limit, a boolean of 2 and broken UTF-8.
  auto forged = library_encoded({});
  forged[12] = 0x00, forged[13] = 0x00, forged[14] = 0x01;  // 65,536 records
  EXPECT_TRUE(library_unreadable(read_brush_library_bytes(forged)));
  BrushData named;
  named.name = "ab";
  auto text = library_encoded({named});
  text[12 + 8 + 8] = 0xFF;  // first byte of the name
  EXPECT_TRUE(library_unreadable(read_brush_library_bytes(text)));
  text[12 + 8 + 8] = 'a';
  text[12 + 8 + 8 + 2] = 2;  // the tip's presence flag
  EXPECT_TRUE(library_unreadable(read_brush_library_bytes(text)));
  // Trailing bytes are ignored.
  auto trailing = good;
  trailing.push_back(0xAB);
  EXPECT_EQ(library_loaded(read_brush_library_bytes(trailing)).user_presets.size(), 1u);
}

TEST(BrushLibraryRecords, ReadingRulesClampAndDropWhatIsBroken) {
  BrushData b;
  b.tip = std::make_shared<const TipImage>(TipImage{std::vector<uint8_t>(8), 3, 3});  // one byte short
  b.size_dynamics.curve = PressureCurve::make_gamma(0.1f);
  b.flow_dynamics.curve = PressureCurve::make_gamma(10);
  b.angle = 7;
  b.scatter_count = 0;
  b.blur = true;
  b.smudge = false;
  b.blend_mode = 26;
  b.taper_end = 500;
  BrushData c;
  c.scatter_count = 40;
  c.blend_mode = 30;
  const BrushLibrary lib = library_loaded(read_brush_library_bytes(library_encoded({b, c})));
  ASSERT_EQ(lib.user_presets.size(), 2u);
  const BrushData& r = lib.user_presets[0];
  EXPECT_FALSE(r.tip);
  EXPECT_FLOAT_EQ(r.size_dynamics.curve.gamma, 0.25f);
  EXPECT_FLOAT_EQ(r.flow_dynamics.curve.gamma, 4);
  EXPECT_NEAR(r.angle, 7 - 2 * 3.14159265f, 1e-5);
  EXPECT_EQ(r.scatter_count, 1u);
  EXPECT_TRUE(r.smudge);
  EXPECT_FALSE(r.blur);
  EXPECT_EQ(r.blend_mode, 0);
  EXPECT_FLOAT_EQ(r.taper_end, 200);
  EXPECT_EQ(lib.user_presets[1].scatter_count, 16u);
  EXPECT_EQ(lib.user_presets[1].blend_mode, 30);
  EXPECT_EQ(blend_mode_from_stored(31), 0);
  EXPECT_EQ(clean_pack_name("  " + std::string(100, 'a') + "\t" + std::string(100, 'b')),
            std::string(100, 'a') + std::string(28, 'b'));
}

// A flat record of versions 1 to 5, field by field.
std::vector<uint8_t> flat_library(uint32_t version, bool follow_stroke, bool follow_tilt) {
  std::vector<uint8_t> v(std::begin(kBrushLibraryMagic), std::end(kBrushLibraryMagic));
  auto put = [&](const void* p, std::size_t n) { v.insert(v.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n); };
  auto u32 = [&](uint32_t x) { put(&x, 4); };
  auto u64 = [&](uint64_t x) { put(&x, 8); };
  auto f32 = [&](float x) { put(&x, 4); };
  auto flag = [&](bool x) { v.push_back(x ? 1 : 0); };
  auto text = [&](std::string_view s) { u64(s.size()); put(s.data(), s.size()); };
  u32(version);
  u64(1);
  text("Old");
  flag(false);  // no tip
  for (float f : {30.0f, 0.1f, 0.5f, 0.9f, 0.8f}) f32(f);
  flag(true), flag(false);
  f32(0.2f);
  flag(false), flag(false);  // no textures
  f32(0), u32(2), f32(0);
  flag(follow_stroke);
  f32(0.3f);
  flag(false);
  text("Legacy");
  if (version >= 2) f32(0.6f), f32(0.1f);
  if (version >= 3) f32(0.2f), flag(follow_tilt);
  if (version >= 4) f32(2), f32(0.3f), f32(5), f32(6), f32(0.4f);
  if (version >= 5) f32(1), f32(0.5f);
  return v;
}

TEST(BrushLibraryRecords, FlatRecordsOfTheFirstVersionsAreCompleted) {
  const BrushLibrary v1 = library_loaded(read_brush_library_bytes(flat_library(1, false, false)));
  ASSERT_EQ(v1.user_presets.size(), 1u);
  EXPECT_TRUE(v1.overrides.empty());
  EXPECT_EQ(v1.user_presets[0].tip_orientation, 2);
  EXPECT_FLOAT_EQ(v1.user_presets[0].antialias, 0.5f);
  EXPECT_FLOAT_EQ(v1.user_presets[0].size_dynamics.minimum, 0.1f);
  EXPECT_EQ(v1.user_presets[0].folder, "Legacy");
  const BrushLibrary v3 = library_loaded(read_brush_library_bytes(flat_library(3, true, true)));
  EXPECT_EQ(v3.user_presets.at(0).tip_orientation, 1) << "follow-tilt wins over follow-stroke";
  const BrushLibrary v5 = library_loaded(read_brush_library_bytes(flat_library(5, true, false)));
  const BrushData& r = v5.user_presets.at(0);
  EXPECT_EQ(r.tip_orientation, 0);
  EXPECT_FLOAT_EQ(r.size_dynamics.curve.gamma, 2);
  EXPECT_FLOAT_EQ(r.taper_end, 6);
  EXPECT_FLOAT_EQ(r.post_correct, 0.5f);
  const auto v5_bytes = flat_library(5, true, false);
  EXPECT_TRUE(library_unreadable(read_brush_library_bytes(std::span(v5_bytes).first(60))));
}

class BrushLibraryStore : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("brushlib-store-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    set_brush_library_protected(false);
  }
  void TearDown() override {
    platform::set_staging_fault_hook(nullptr);
    set_brush_library_protected(false);
    fs::remove_all(dir_);
  }
  std::vector<uint8_t> file_bytes() const {
    std::ifstream in(file(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path file() const { return dir_ / "brushes.dat"; }
  fs::path dir_;
};

TEST_F(BrushLibraryStore, SavesLoadsAndKeepsTheOldFileWhenAWriteFails) {
  EXPECT_TRUE(std::holds_alternative<std::monostate>(load_brush_library_from(file())));
  BrushData first = library_rich_brush();
  ASSERT_TRUE(save_brush_library_to(file(), {first}, {}));
  const auto saved = file_bytes();
  EXPECT_EQ(library_loaded(load_brush_library_from(file())).user_presets.at(0).name, first.name);

  platform::set_staging_fault_hook([](platform::StagingStep step, const fs::path&) -> Status {
    if (step == platform::StagingStep::after_write) return make_error(ErrorCode::io, "disk full");
    return ok_status();
  });
  const auto failed = save_brush_library_to(file(), {default_brush(), default_brush()}, {});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message.rfind("save failed: ", 0), 0u) << failed.error().message;
  EXPECT_EQ(file_bytes(), saved);
  for (const auto& entry : fs::directory_iterator(dir_)) EXPECT_EQ(entry.path().filename(), "brushes.dat");
}

TEST_F(BrushLibraryStore, AProtectedLibraryIsNeverOverwritten) {
  {
    std::ofstream out(file(), std::ios::binary);
    out << "BWBRUSH";  // 7 bytes: not a library
  }
  EXPECT_TRUE(library_unreadable(load_brush_library_from(file())));
  EXPECT_TRUE(brush_library_protected());
  EXPECT_FALSE(save_brush_library_to(file(), {}, {}));
  EXPECT_EQ(file_bytes().size(), 7u);
  fs::remove(file());
  EXPECT_TRUE(std::holds_alternative<std::monostate>(load_brush_library_from(file())));
  EXPECT_FALSE(brush_library_protected());
}

}  // namespace
}  // namespace tamsel::paint
