#include "settings/settings_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

#include "settings/full_settings.h"
#include "test_paths.h"

namespace tamsel::settings {
namespace {

Settings read_ok(const std::string& text) {
  Result<Settings> r = read_settings_text(text);
  EXPECT_TRUE(r.ok()) << text << "\n-> " << (r.ok() ? "" : r.error().message);
  return r.ok() ? *r : Settings{};
}

std::string encode_ok(const Settings& s) {
  Result<std::string> r = encode_settings(s);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
  return r.ok() ? *r : std::string();
}

TEST(SettingsCodec, FullRecordRoundTripsToTheSameRecordAndBytes) {
  const Settings full = testing::full_settings();
  const std::string first = encode_ok(full);
  const Settings back = read_ok(first);
  EXPECT_TRUE(back == full);
  EXPECT_EQ(encode_ok(back), first);
}

TEST(SettingsCodec, FullRecordMatchesGoldenFileByteForByte) {
  std::ifstream in(std::string(TAMSEL_TEST_DATA) + "/settings/full_settings.toml", std::ios::binary);
  ASSERT_TRUE(in) << "missing golden file";
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(encode_ok(testing::full_settings()), golden.str());
  EXPECT_TRUE(read_ok(golden.str()) == testing::full_settings());
}

TEST(SettingsCodec, EmptyDocumentGivesEveryDefault) {
  const Settings s = read_ok("");
  EXPECT_TRUE(s == Settings{});
  EXPECT_EQ(s.status_readout, StatusReadout::Dimensions);
  EXPECT_EQ(s.layers_density, LayersDensity::Comfortable);
  EXPECT_EQ(s.vector_style_picker, StylePickerTarget::Appearance);
  EXPECT_EQ(s.eyedropper, (EyedropperSettings{0, true}));
  EXPECT_FALSE(s.playback_policy.has_value());
  // Unknown keys of any shape are skipped, also with case differences.
  EXPECT_TRUE(read_ok("Window_Width = 5\nfuture = { a = [1, 2] }\n[[other]]\nx = 1\n[deep.table]\ny = 2\n") ==
              Settings{});
}

TEST(SettingsCodec, UnsetOptionalsAreLeftOutAndAlwaysWrittenKeysStay) {
  const std::string text = encode_ok(Settings{});
  for (const char* present : {"window_size_is_logical = false", "recent_files = []", "home_recent = []",
                              "status_readout = \"Dimensions\"", "active_swatch_palette = 0", "[paint_brushes]",
                              "[eyedropper]", "gradient_presets = []", "workspaces = []", "vector_text_family = \"\""}) {
    EXPECT_NE(text.find(present), std::string::npos) << present;
  }
  for (const char* absent : {"window_width", "theme", "playback_policy", "tool_gradient", "fill", "ui_scale",
                             "pen_pressure_curve", "last_color"}) {
    EXPECT_EQ(text.find(std::string("\n") + absent + " ="), std::string::npos) << absent;
    EXPECT_EQ(text.find(std::string("[") + absent + "]"), std::string::npos) << absent;
  }
}

TEST(SettingsCodec, ValuesAreSpelledAsSpecified) {
  Settings s;
  s.ui_scale = 1.25f;
  s.window_width = 1600;
  s.theme = BuiltinTheme::Light;
  s.pen_pressure_gamma = std::nanf("");
  s.brush_sizes = {{"a", 0.3f}, {"b", 12.0f}, {"c", -std::numeric_limits<float>::infinity()}, {"d", 1e16f}, {"e", 1e-7f},
                   {"f", std::numeric_limits<float>::max()}, {"g", std::numeric_limits<float>::denorm_min()}};
  s.color_history = {{1, 2, 3}, {4, 5, 6}};
  s.shortcuts = {{"b", "x"}, {"B", "y"}, {"a", "z"}};
  s.recent_files = {"/one"};
  s.recent_books = {"/a", "/b"};
  const std::string text = encode_ok(s);
  EXPECT_NE(text.find("\nui_scale = 1.25\n"), std::string::npos);
  EXPECT_NE(text.find("window_width = 1600\n"), std::string::npos);
  EXPECT_NE(text.find("\ntheme = \"Light\"\n"), std::string::npos);
  EXPECT_NE(text.find("\npen_pressure_gamma = nan\n"), std::string::npos);
  // Plain decimal notation, never an exponent: a whole number keeps its ".0".
  EXPECT_NE(text.find("a = 0.30000001192092896\nb = 12.0\nc = -inf\nd = 10000000272564224.0\n"
                      "e = 0.00000010000000116860974\n"),
            std::string::npos);
  EXPECT_NE(text.find("[shortcuts]\nB = \"y\"\na = \"z\"\nb = \"x\"\n"), std::string::npos);
  EXPECT_NE(text.find("\nrecent_files = [\"/one\"]\n"), std::string::npos);
  EXPECT_NE(text.find("\nrecent_books = [\n    \"/a\",\n    \"/b\",\n]\n"), std::string::npos);
  // Nested arrays: every element after a line break and four spaces, whatever the depth.
  EXPECT_NE(text.find("\ncolor_history = [\n    [\n    1,\n    2,\n    3,\n],\n    [\n    4,\n    5,\n    6,\n],\n]\n"),
            std::string::npos);
  // The NaN reads back as a NaN; everything else exactly.
  Settings back = read_ok(text);
  EXPECT_TRUE(std::isnan(*back.pen_pressure_gamma));
  EXPECT_EQ(back.brush_sizes, s.brush_sizes);  // the extremes too, without exponents
}

TEST(SettingsCodec, EncodingFailsForOutOfRangeIntegersAndNonUtf8Paths) {
  Settings big;
  big.last_brush_index = 9223372036854775808ull;
  Result<std::string> r = encode_settings(big);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().message.find("out of range"), std::string::npos);
  big.last_brush_index = 9223372036854775807ull;
  EXPECT_TRUE(encode_settings(big).ok());

  Settings bad;
  bad.recent_files = {std::filesystem::path(std::string("/tmp/\xed\xa0\x80x"))};  // a lone surrogate
  r = encode_settings(bad);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "path contains invalid UTF-8 characters");

  // A map key that is not UTF-8 would make the file unreadable: refused too.
  Settings bad_key;
  bad_key.brush_sizes = {{std::string("Soft\xff"), 1.0f}};
  r = encode_settings(bad_key);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "text contains invalid UTF-8 characters");
}

struct ReadCase {
  const char* text;
  const char* error;  // substring of the failure; nullptr: the read succeeds
  std::function<void(const Settings&)> check = nullptr;
};

void run_cases(const std::vector<ReadCase>& cases) {
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.text);
    Result<Settings> r = read_settings_text(c.text);
    if (c.error == nullptr) {
      ASSERT_TRUE(r.ok()) << r.error().message;
      if (c.check) c.check(*r);
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_NE(r.error().message.find(c.error), std::string::npos) << r.error().message;
    }
  }
}

TEST(SettingsRead, RootKeyConversions) {
  run_cases({
      {"window_width = 1280", nullptr, [](const Settings& s) { EXPECT_EQ(s.window_width, 1280u); }},
      {"window_width = -1", "invalid value: integer `-1`, expected u32, for key `window_width` at line 1"},
      {"window_width = 4294967296", "invalid value: integer `4294967296`, expected u32"},
      {"window_width = 1280.0", "invalid type: floating point `1280.0`, expected u32"},
      {"ui_scale = 2", nullptr, [](const Settings& s) { EXPECT_EQ(s.ui_scale, 2.0f); }},
      {"ui_scale = \"2\"", "invalid type: string \"2\", expected f32"},
      {"ui_scale = nan", nullptr, [](const Settings& s) { EXPECT_TRUE(std::isnan(*s.ui_scale)); }},
      {"ui_scale = 1e300", nullptr, [](const Settings& s) { EXPECT_TRUE(std::isinf(*s.ui_scale)); }},
      {"last_color = [255, 128, 0, 7]", nullptr,
       [](const Settings& s) { EXPECT_EQ(s.last_color, (RgbColor{255, 128, 0})); }},
      {"last_color = [255, 128]", "invalid length 2, expected an array of length 3"},
      {"last_color = [256, 0, 0]", "invalid value: integer `256`, expected u8"},
      {"last_color = [0.5, 0, 0]", "invalid type: floating point `0.5`, expected u8"},
      {"palm_rejection = false", nullptr, [](const Settings& s) { EXPECT_EQ(s.palm_rejection, false); }},
      {"theme = \"dark\"", "unknown variant `dark`, expected `Dark` or `Light`"},
      {"theme = \"Dark \"", "unknown variant `Dark `"},
      {"crash_log_reported = -5", "invalid value: integer `-5`, expected u64"},
      {"update_last_check = \"123\"", "invalid type: string \"123\", expected u64"},
      // The first failure in file order wins (the parser's own table is sorted by key).
      {"window_width = -1\ngrid_on = 1", "for key `window_width`"},
      {"window_width = 5\ngrid_on = 1", "invalid type: integer `1`, expected a boolean, for key `grid_on` at line 2"},
      {"tool_layout = [[\"Brush\", \"Eraser\"], []]", nullptr,
       [](const Settings& s) { EXPECT_EQ(s.tool_layout, (ToolLayout{{"Brush", "Eraser"}, {}})); }},
      {"tool_layout = [\"Brush\"]", "expected a sequence"},
      {"tool_layout_version = 4", nullptr, [](const Settings& s) { EXPECT_EQ(s.tool_layout_version, 4u); }},
      {"tool_layout_version = 4.0", "invalid type"},
      {"tool_layout_version = -1", "invalid value"},
      {"shortcuts = { undo = \"Ctrl+Z\" }", nullptr,
       [](const Settings& s) { EXPECT_EQ(s.shortcuts.at("undo"), "Ctrl+Z"); }},
      {"shortcuts = { undo = 1 }", "invalid type: integer `1`, expected a string, for key `shortcuts.undo`"},
      {"shortcuts = [1]", "invalid type: sequence, expected a map"},
      {"color_history = [[255, 0, 0], [0, 0, 255, 9]]", nullptr,
       [](const Settings& s) { EXPECT_EQ(s.color_history.size(), 2u); }},
      {"color_history = [[255, 0]]", "invalid length 2"},
      {"active_swatch_palette = 70", nullptr, [](const Settings& s) { EXPECT_EQ(s.active_swatch_palette, 70u); }},
      {"active_swatch_palette = -1", "invalid value"},
      {"vector_style_picker = \"fill\"", "expected one of `RenderedColor`, `Fill`, `Stroke`, `Appearance`"},
      {"vector_style_picker = \"Fill\"", nullptr,
       [](const Settings& s) { EXPECT_EQ(s.vector_style_picker, StylePickerTarget::Fill); }},
      {"vector_text_family = \"\"\ndock_layout_left = \"\"", nullptr,
       [](const Settings& s) {
         EXPECT_EQ(s.vector_text_family, "");
         EXPECT_EQ(s.dock_layout_left, std::optional<std::string>(""));
       }},
      {"pen_pressure_gamma = 2", nullptr, [](const Settings& s) { EXPECT_EQ(s.pen_pressure_gamma, 2.0f); }},
      {"recent_files = [\"/a\", 3]", "expected path string"},
      {"status_readout = \"None\"", nullptr,
       [](const Settings& s) { EXPECT_EQ(s.status_readout, StatusReadout::None); }},
  });
}

TEST(SettingsRead, UnitEnumForms) {
  auto light = [](const Settings& s) { EXPECT_EQ(s.theme, BuiltinTheme::Light); };
  run_cases({
      {"theme = \"Light\"", nullptr, light},
      {"theme = { Light = {} }", nullptr, light},
      {"theme = { Light = [] }", nullptr, light},
      {"[theme]\nLight = []", nullptr, light},
      {"theme = { Dark = 1 }", "expected table, found integer"},
      {"theme = { Dark = { a = 1 } }", "expected empty table"},
      {"theme = { Dark = [1] }", "expected empty array"},
      {"theme = {}", "wanted exactly 1 element, found 0 elements"},
      {"theme = { Dark = {}, Light = {} }", "wanted exactly 1 element, more than 1 element"},
      {"theme = 1", "wanted string or table"},
      {"theme = [\"Dark\"]", "wanted string or table"},
      {"[[home_recent]]\npath = \"/a\"\nkind = \"Document\"", "unknown variant `Document`, expected `document` or `book`"},
      {"[watermark]\ncorner = \"center\"",
       "expected one of `TopLeft`, `TopRight`, `BottomLeft`, `BottomRight`, `Center`, for key `watermark.corner`"},
      {"[tool_gradient]\nstops = []\nshape = \"diamond\"", "unknown variant `diamond`"},
  });
}

TEST(SettingsRead, PressureCurveForms) {
  run_cases({
      {"pen_pressure_curve = \"Gamma\"", "invalid type: unit variant, expected newtype variant"},
      {"pen_pressure_curve = { Gamma = 2 }", nullptr,
       [](const Settings& s) { EXPECT_EQ(s.pen_pressure_curve, PressureCurve::make_gamma(2)); }},
      {"pen_pressure_curve = { Points = [[0, 0], [0.5, 0.7, 9], [1, 1]] }", nullptr,
       [](const Settings& s) {
         EXPECT_EQ(s.pen_pressure_curve, PressureCurve::make_points({{0, 0}, {0.5f, 0.7f}, {1, 1}}));
       }},
      {"pen_pressure_curve = { Points = [[0, 0], [0.5]] }", "invalid length 1, expected an array of length 2"},
      {"pen_pressure_curve = { Points = [] }", nullptr,
       [](const Settings& s) { EXPECT_TRUE(s.pen_pressure_curve->points.empty()); }},
      {"pen_pressure_curve = { Gamma = 1, Points = [] }", "wanted exactly 1 element"},
      {"pen_pressure_curve = { Linear = 1 }", "unknown variant `Linear`, expected `Gamma` or `Points`"},
      {"pen_pressure_curve = 2", "wanted string or table"},
      {"[[pen_pressure_profiles]]\ndevice = \"x\"", "missing field `curve`, for key `pen_pressure_profiles`"},
      {"[[pen_pressure_profiles]]\ndevice = \"x\"\nextra = true\ncurve = { Gamma = 1 }", nullptr,
       [](const Settings& s) { EXPECT_EQ(s.pen_pressure_profiles.size(), 1u); }},
      {"pen_pressure_profiles = [[\"pen\", { Gamma = 3 }, 99]]", nullptr,
       [](const Settings& s) { EXPECT_EQ(s.pen_pressure_profiles[0].device, "pen"); }},
      {"pen_pressure_profiles = [[\"pen\"]]", "invalid length 1, expected struct DevicePressureProfile with 2"},
      {"pen_pressure_profiles = { a = 1 }", "invalid type: map, expected a sequence"},
  });
}

TEST(SettingsRead, NestedRecordShapes) {
  run_cases({
      {"[vector_snap]\nanchors = true\nguides = true\ngrid = true", "missing field `edges`, for key `vector_snap`"},
      {"[vector_snap]\nanchors = true\nguides = true\ngrid = true\nedges = false\nmore = 1", nullptr,
       [](const Settings& s) { EXPECT_EQ(s.vector_snap, (SnapOptions{true, true, true, false})); }},
      {"vector_snap = [true, false, true, true, 5]", nullptr,
       [](const Settings& s) { EXPECT_EQ(s.vector_snap, (SnapOptions{true, false, true, true})); }},
      {"vector_snap = [true]", "invalid length 1, expected struct SnapOptions with 4 elements"},
      {"vector_snap = \"x\"", "invalid type: string \"x\", expected struct SnapOptions"},
      {"[fill]", nullptr, [](const Settings& s) { EXPECT_EQ(s.fill, FillSettings{}); }},
      {"[fill]\nunknown = 3", nullptr, [](const Settings& s) { EXPECT_EQ(s.fill, FillSettings{}); }},
      {"fill = 1979-05-27T07:32:00Z", nullptr, [](const Settings& s) { EXPECT_EQ(s.fill, FillSettings{}); }},
      {"last_canvas = 1979-05-27", "missing field `width`, for key `last_canvas`"},
      {"[last_canvas]\nwidth = 1\nheight = 2\ndpi = 300", nullptr,
       [](const Settings& s) { EXPECT_EQ(s.last_canvas->dpi, 300.0f); }},
      {"[last_canvas]\nwidth = 1\nheight = 2", "missing field `dpi`"},
      {"[fill]\nexpand = 3000000000", "expected i32"},
      {"[fill]\naa = 256", "expected u8"},
      {"[fill]\naa = -1", "expected u8"},
      {"[fill]\nclose_gap = 12.0", "invalid type: floating point `12.0`, expected u32"},
      {"fill = [0.5, 40]", nullptr,
       [](const Settings& s) {
         EXPECT_EQ(s.fill->tolerance, 0.5f);
         EXPECT_EQ(s.fill->tolerance_units, 40);
         EXPECT_EQ(s.fill->expand_mode, 2);
       }},
      {"[text.outline]\ncolor = [255, 0, 0]", "missing field `width`, for key `text.outline`"},
      {"[text.outline]\ncolor = [255, 0]\nwidth = 1", "invalid length 2"},
      {"text = { outline = [[255, 0, 0]] }", "invalid length 1, expected struct TextOutline with 2 elements"},
      {"[text]", nullptr, [](const Settings& s) { EXPECT_EQ(s.text, TextSettings{}); }},
      {"eyedropper = [65535]", nullptr,
       [](const Settings& s) { EXPECT_EQ(s.eyedropper, (EyedropperSettings{65535, true})); }},
      {"[tool_brushes.Eraser]\nsize = 12\nhardness = 1\nflow = 1\nstabilization = 0\nextra = true", nullptr,
       [](const Settings& s) {
         EXPECT_EQ(s.tool_brushes.at("Eraser"), (ToolBrush{12, 1, 1, 0, false, 1, 0}));
       }},
      {"[tool_brushes.Eraser]\nsize = 12\nhardness = 1\nstabilization = 0", "missing field `flow`, for key `tool_brushes.Eraser`"},
      {"tool_brushes = { Other = [1, 2, 3, 4] }", nullptr,
       [](const Settings& s) { EXPECT_EQ(s.tool_brushes.at("Other").auto_spacing_coefficient, 1.0f); }},
      {"[tool_brushes.Eraser]\nsize = \"big\"\nhardness = 1\nflow = 1\nstabilization = 0", "expected f32"},
      {"brush_sizes = { \"Soft Round\" = 12 }", nullptr,
       [](const Settings& s) { EXPECT_EQ(s.brush_sizes.at("Soft Round"), 12.0f); }},
      {"paint_brushes = { Brush = 1 }", "expected a string, for key `paint_brushes.Brush`"},
      {"last_brush_index = -1", "invalid value"},
      {"[[swatch_palettes]]\nname = \"a\"\ncolors = []\n[[swatch_palettes]]\nname = \"b\"\ncolors = []\n"
       "[[swatch_palettes]]\nname = \"c\"\ncolors = [[1, 2, 300]]",
       "expected u8, for key `swatch_palettes.colors` at line 9"},
      {"[[swatch_palettes]]\nname = \"a\"", "missing field `colors`"},
      {"swatch_palettes = [\"x\"]", "expected struct SwatchPalette"},
      {"[custom_theme]\nbase = [1, 2, 3]\naccent = [4, 5, 6]", nullptr,
       [](const Settings& s) { EXPECT_FALSE(s.custom_theme->text.has_value()); }},
      {"[reference_popout_geometry]\nx = -1920\ny = 0\nwidth = 10\nheight = 10", nullptr,
       [](const Settings& s) { EXPECT_EQ(s.reference_popout_geometry->x, -1920); }},
      {"[reference_popout_geometry]\nx = 0\ny = 0\nwidth = -1\nheight = 10", "expected u32"},
      {"[[home_recent]]\npath = \"/a\"", nullptr,
       [](const Settings& s) {
         EXPECT_EQ(s.home_recent[0], (HomeRecentEntry{"/a", RecentKind::document, 0, {}, {}, 0, 0}));
       }},
      {"[[home_recent]]\npath = \"/a\"\nlast_opened = -5", "expected u64"},
      {"workspaces = [[\"Only name\"]]", nullptr,
       [](const Settings& s) { EXPECT_EQ(s.workspaces[0].name, "Only name"); }},
      {"workspaces = [[]]", "invalid length 0, expected struct WorkspaceSnapshot with 7 elements"},
      {"[[workspaces]]\nname = \"a\"\ndock_layout_version = 1.0", "invalid type"},
      {"[[workspaces]]\nname = \"a\"\ndock_layout_version = 4294967296", "invalid value"},
      {"[watermark]\nmargin_px = 2.5", "invalid type"},
      {"[watermark]\npath = \"/w.png\"", nullptr,
       [](const Settings& s) {
         EXPECT_EQ(s.watermark, (WatermarkSettings{"/w.png", WatermarkCorner::BottomRight, 15, 1, 24}));
       }},
      {"anim_export = [2]", nullptr,
       [](const Settings& s) { EXPECT_EQ(s.anim_export, (AnimationExportSettings{2, 100, {}, {}})); }},
      {"anim_export = 1979-05-27", nullptr,
       [](const Settings& s) { EXPECT_EQ(s.anim_export, AnimationExportSettings{}); }},
      {"anim_export = true", "expected struct AnimationExportSettings"},
      {"[tool_gradient]\nstops = [{ pos = 1, color = [1, 2, 3, 128], alpha = 255 }]", nullptr,
       [](const Settings& s) {
         EXPECT_EQ(s.tool_gradient->stops[0], (ToolGradientStop{1, RgbColor{1, 2, 3}, 255, false}));
         EXPECT_TRUE(s.tool_gradient->dither);
       }},
      {"[tool_gradient]\nstops = [{ pos = 0, color = [1, 2, 3], alpha = 300 }]", "expected u8"},
      {"[tool_gradient]\nshape = \"Linear\"", "missing field `stops`"},
  });
}

TEST(SettingsRead, SyntaxErrorsAndRepeatedKeysAreRefused) {
  Result<Settings> r = read_settings_text("window_width = 1\nwindow_width = 2\n");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code, ErrorCode::parse);
  r = read_settings_text("theme = \n");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code, ErrorCode::parse);
}

TEST(SettingsRead, EveryVariantRoundTrips) {
  for (int i = 0; i < 5; ++i) {
    Settings s;
    s.theme = static_cast<BuiltinTheme>(i % 2);
    s.status_readout = static_cast<StatusReadout>(i % 3);
    s.layers_density = static_cast<LayersDensity>(i % 3);
    s.vector_style_picker = static_cast<StylePickerTarget>(i % 4);
    s.playback_policy = static_cast<PlaybackPolicy>(i % 2);
    s.anim_thumb_size = static_cast<AnimThumbSize>(i % 3);
    s.home_recent = {HomeRecentEntry{"/p", static_cast<RecentKind>(i % 2), 0, {}, {}, 0, 0}};
    s.watermark = WatermarkSettings{};
    s.watermark->corner = static_cast<WatermarkCorner>(i);
    s.anim_export = AnimationExportSettings{1, 100, static_cast<AnimationScaleFilter>(i % 2),
                                            static_cast<AnimationAudioMode>(i % 3)};
    s.tool_gradient = ToolGradient{default_gradient_stops(), static_cast<GradientShape>(i)};
    EXPECT_TRUE(read_ok(encode_ok(s)) == s) << i;
  }
}

}  // namespace
}  // namespace tamsel::settings
