#include "commands/catalogue_entries.h"

#include <gtest/gtest.h>

#include <numeric>
#include <set>
#include <thread>

#include "i18n/language.h"

namespace tamsel::commands {
namespace {

const CommandCatalogEntry& catalogue_test_entry(std::span<const CommandCatalogEntry> entries, std::string_view id) {
  const CommandCatalogEntry* e = find_catalog_entry(entries, id);
  EXPECT_TRUE(e) << id;
  static const CommandCatalogEntry none;
  return e ? *e : none;
}

TEST(CommandCatalogue, HoldsEveryEntryOnceInStageOrder) {
  const std::vector<CommandCatalogEntry> entries = build_command_catalog_entries("en-US");
  ASSERT_EQ(entries.size(), kCatalogEntryCount);
  EXPECT_EQ(std::accumulate(kCatalogStageSizes.begin(), kCatalogStageSizes.end(), std::size_t{0}), kCatalogEntryCount);
  std::set<std::string_view> ids;
  for (const CommandCatalogEntry& e : entries) {
    EXPECT_TRUE(ids.insert(e.id).second) << e.id;
    EXPECT_LT(e.category, kCommandCategoryCount) << e.id;
    // Every name comes from the catalogue (no key shows through).
    EXPECT_FALSE(e.name.starts_with("cmd.") || e.name.starts_with("tool.") || e.name.empty()) << e.id;
  }
  // The first and last entry of each stage.
  const std::pair<std::size_t, std::string_view> boundaries[] = {
      {0, "new_document"},      {51, "anim_toggle_onion"}, {52, "export_anim_gif"},    {54, "export_anim_apng"},
      {55, "import_psd"},       {103, "enclose_and_fill"}, {104, "selection_expand"},  {126, "save_workspace"},
      {127, "tool_brush"},      {152, "tool_mesh"},        {153, "Colorize"},          {162, "Pan"},
      {163, "vector.advanced_panel"}, {285, "vector.crop"}, {286, "panel_layers"},     {304, "panel_gadvanced"},
      {305, "panel_glayers"},   {306, "panel_gswatches"},  {307, "panel_ggradient"},   {308, "mode_illustration"},
      {310, "mode_animation"}};
  for (const auto& [index, id] : boundaries) EXPECT_EQ(entries[index].id, id) << index;
}

TEST(CommandCatalogue, EntriesCarryTheirTargetsNamesAndCategories) {
  i18n::set_ui_language(std::string("en-US"));
  const std::vector<CommandCatalogEntry> entries = build_command_catalog_entries("en-US");
  struct Case {
    std::string_view id;
    std::string_view name;
    std::uint8_t category;
    std::string_view keywords;
  };
  const Case cases[] = {
      {"undo", "Undo", 1, ""},
      {"add_layer_below", "Add Layer Below", 4, "raster under beneath new"},
      {"filter_halftone", "Halftone\u2026", 4, "screentone dots print screen comic newsprint lpi"},
      {"toggle_quick_mask", "Toggle Quick Mask", 2, "rubylith paint selection edit brush mask veil"},
      {"export_cmyk_tiff", "Export CMYK TIFF", 0, "print press separation icc profile tif ink"},
      {"save_selection_channel", "Save Selection as Channel", 2, "store named alpha keep"},
      {"selection_feather", "Feather Selection", 2, "modify selection edge grow shrink soften"},
      {"reset_layout", "Reset Workspace Layout", 10, "workspace dock panels arrangement default"},
      {"tool_brush", "Tool: Brush", 8, "tool select"},
      {"Colorize", "Colorize", 8, "tool select ruler guide aid"},
      {"vector.new_document", "New Vector Document", 0, "create illustration artboard"},
      {"vector.blend", "Make Blend", 6, "interpolate colors paths steps"},
      {"panel_brush_settings", "Tool Settings", 9, "panel window show open"},
      {"mode_vector", "Vector", 10, "mode workspace switch"},
  };
  for (const Case& c : cases) {
    const CommandCatalogEntry& e = catalogue_test_entry(entries, c.id);
    EXPECT_EQ(e.name, c.name) << c.id;
    EXPECT_EQ(e.category, c.category) << c.id;
    EXPECT_EQ(e.keywords, c.keywords) << c.id;
  }
  // Targets: actions and commands with their payloads as the executor takes them.
  EXPECT_EQ(std::get<ShortcutAction>(catalogue_test_entry(entries, "vector.new_document").target),
            ShortcutAction::fixed(shortcut::new_vector_document));
  EXPECT_EQ(std::get<AppCommand>(catalogue_test_entry(entries, "Colorize").target), (AppCommand{331, std::int64_t{17}}));
  EXPECT_EQ(std::get<AppCommand>(catalogue_test_entry(entries, "flip_canvas_vertical").target),
            (AppCommand{639, std::int64_t{4}}));
  EXPECT_EQ(std::get<AppCommand>(catalogue_test_entry(entries, "panel_glayers").target),
            (AppCommand{599, std::int64_t{21 | 1 << 8}}));
  EXPECT_EQ(std::get<AppCommand>(catalogue_test_entry(entries, "filter_color_to_alpha").target),
            (AppCommand{608, FilterDialogValues{16, {0.0, 1.0, 255.0, 255.0, 255.0}}}));
  EXPECT_EQ(std::get<AppCommand>(catalogue_test_entry(entries, "mode_animation").target),
            (AppCommand{507, std::int64_t{2}}));
  EXPECT_EQ(catalogue_test_entry(entries, "mode_animation").availability,
            Availability::animation_mode_switch_availability);
  // Ten vector rows stand for actions that already have an entry; Blur is in no default strip slot.
  for (std::string_view absent : {"vector.copy", "vector.group", "vector.invert", "Blur", "tool_other", "tool_blur"}) {
    EXPECT_FALSE(find_catalog_entry(entries, absent)) << absent;
  }
}

TEST(CommandCatalogue, CachedPerLanguageAndBuiltOnce) {
  i18n::set_ui_language(std::string("en-US"));
  const std::size_t before = command_catalog_build_count();
  const auto first = command_catalog();
  const auto again = command_catalog();
  EXPECT_EQ(first.data(), again.data());
  EXPECT_LE(command_catalog_build_count(), before + 1);

  // Two threads asking for a language not built yet build it once.
  const std::size_t before_de = command_catalog_build_count();
  std::span<const CommandCatalogEntry> a, b;
  std::thread t1([&] { a = command_catalog_for("de"); });
  std::thread t2([&] { b = command_catalog_for("de"); });
  t1.join();
  t2.join();
  EXPECT_EQ(a.data(), b.data());
  EXPECT_EQ(command_catalog_build_count(), before_de + 1);
  EXPECT_NE(catalogue_test_entry(a, "add_layer_below").name, catalogue_test_entry(first, "add_layer_below").name);

  // Switching the language builds that language's list; switching back finds the first again.
  i18n::set_ui_language(std::string("de"));
  EXPECT_EQ(command_catalog().data(), a.data());
  i18n::set_ui_language(std::string("en-US"));
  EXPECT_EQ(command_catalog().data(), first.data());
}

}  // namespace
}  // namespace tamsel::commands
