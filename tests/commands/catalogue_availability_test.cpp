#include "commands/catalogue_availability.h"

#include <gtest/gtest.h>

#include <functional>

#include "commands/catalogue_entries.h"
#include "i18n/language.h"

namespace tamsel::commands {
namespace {

CommandFacts availability_test_document() {
  CommandFacts f;
  f.document_open = true;
  f.canvas_tile_count = 4;
  f.layers = {CommandLayerFacts{}, CommandLayerFacts{}};
  f.active_layer = 1;
  return f;
}

std::optional<std::string> availability_test_reason(std::string_view id, const CommandFacts& f) {
  const CommandCatalogEntry* e = find_catalog_entry(command_catalog_for("en-US"), id);
  EXPECT_TRUE(e) << id;
  return e ? command_unavailable_reason(*e, f) : std::nullopt;
}

struct AvailabilityCase {
  std::string_view id;
  std::function<void(CommandFacts&)> setup;
  std::optional<std::string_view> reason;  // the exact English text
};

TEST(CommandAvailability, ReasonsFollowTheFirstFailingTest) {
  i18n::set_ui_language(std::string("en-US"));
  const AvailabilityCase cases[] = {
      {"save", [](CommandFacts& f) { f.document_open = false; }, "Open or create a document first"},
      {"save", [](CommandFacts&) {}, std::nullopt},
      // Guards: the page manager, then the home screen.
      {"undo", [](CommandFacts& f) { f.page_manager_open = true; f.undo_entries = true; }, "Not available in the Page Manager"},
      {"undo", [](CommandFacts& f) { f.page_manager_open = true; f.book_open = true; }, "Nothing to undo"},
      {"mode_vector", [](CommandFacts& f) { f.page_manager_open = true; }, std::nullopt},
      {"mode_animation", [](CommandFacts& f) { f.page_manager_open = true; }, "Not available in the Page Manager"},
      {"mode_animation", [](CommandFacts& f) { f.page_manager_open = true; f.book_open = true; },
       "Animation is not available in a Book"},
      {"toggle_theme", [](CommandFacts& f) { f.page_manager_open = true; f.home_screen_visible = true; }, std::nullopt},
      {"panel_color", [](CommandFacts& f) { f.page_manager_open = true; }, std::nullopt},
      {"open", [](CommandFacts& f) { f.home_screen_visible = true; }, std::nullopt},
      {"undo", [](CommandFacts& f) { f.home_screen_visible = true; f.undo_entries = true; }, "Not available on the Home screen"},
      {"tool_brush", [](CommandFacts& f) { f.home_screen_visible = true; }, "Not available on the Home screen"},
      {"zoom_in", [](CommandFacts& f) { f.home_screen_visible = true; }, "Not available on the Home screen"},
      {"open_shortcuts", [](CommandFacts& f) { f.home_screen_visible = true; }, std::nullopt},
      // Vector commands: the workspace first, then the selection requirement.
      {"vector.blend", [](CommandFacts&) {}, "Switch to Vector mode"},
      {"vector.blend", [](CommandFacts& f) { f.workspace_mode = 1; }, "Select exactly two graphic objects"},
      {"vector.blend", [](CommandFacts& f) { f.workspace_mode = 1; f.selection.selected_objects = 2; }, std::nullopt},
      {"vector.new_document", [](CommandFacts& f) { f.book_open = true; }, "Not available while a Book is open"},
      {"vector.new_document", [](CommandFacts&) {}, std::nullopt},
      {"tool_brush", [](CommandFacts& f) { f.workspace_mode = 1; }, "Not available in Vector mode"},
      {"panel_brush", [](CommandFacts& f) { f.workspace_mode = 1; },
       "Raster brushes work in Illustration and Animation, not in Vector"},
      // Layers.
      {"merge_down", [](CommandFacts& f) { f.active_layer = 0; }, "The bottom layer has nothing below it"},
      {"merge_down", [](CommandFacts& f) { f.layers[0].locked = true; }, "Unlock this layer and the one below it to merge them"},
      {"merge_down", [](CommandFacts&) {}, std::nullopt},
      {"delete_layer", [](CommandFacts& f) { f.layers.resize(1); f.active_layer = 0; }, "The last layer cannot be deleted"},
      {"break_clone_link", [](CommandFacts& f) { f.layers[1].clone_link = true; f.layers[1].locked = true; },
       "The active layer is not a clone layer"},
      {"rasterize_layer", [](CommandFacts& f) { f.layers[1].graphic = true; f.layers[1].locked = true; }, "The layer is locked"},
      {"rasterize_layer", [](CommandFacts&) {}, "The active layer is not a fill, adjustment, clone, color or graphic layer"},
      {"add_layer_mask", [](CommandFacts& f) { f.layers[1].mask = true; }, "The active layer already has a mask"},
      {"apply_layer_mask", [](CommandFacts&) {}, "The active layer has no mask"},
      {"path_to_selection", [](CommandFacts&) {}, "The active layer has no vector mask"},
      // A paper base: opaque, Normal, unclipped, in no folder and every tile present.
      {"add_paper_layer", [](CommandFacts& f) { f.layers[0].leading_tiles_present = 4; }, "The canvas already has a paper base"},
      {"add_paper_layer", [](CommandFacts& f) { f.layers[0].leading_tiles_present = 3; }, std::nullopt},
      {"add_paper_layer", [](CommandFacts& f) { f.layers[0].leading_tiles_present = 4; f.layers[0].opacity = 0.998f; }, std::nullopt},
      {"add_paper_layer", [](CommandFacts& f) { f.layers[0].leading_tiles_present = 4; f.layers[0].in_folder = true; }, std::nullopt},
      {"add_paper_layer", [](CommandFacts& f) { f.layers.clear(); }, std::nullopt},
      // Animation, Book and clipboard.
      {"export_anim_gif", [](CommandFacts& f) { f.workspace_mode = 2; f.frame_count = 1; }, "Needs more than one frame"},
      {"export_anim_gif", [](CommandFacts& f) { f.book_open = true; f.workspace_mode = 2; f.frame_count = 5; },
       "Animation is not available in a Book"},
      {"export_anim_gif", [](CommandFacts& f) { f.frame_count = 5; }, "Switch to Animation mode to export"},
      {"anim_new_frame", [](CommandFacts&) {}, "Switch to Animation mode"},
      {"export_book_pages", [](CommandFacts&) {}, "Open a Book first"},
      {"image_size", [](CommandFacts& f) { f.book_open = true; }, "Book pages share one fixed canvas size"},
      {"crop_to_selection", [](CommandFacts& f) { f.book_open = true; }, "Select part of the canvas first"},
      {"crop_to_selection", [](CommandFacts& f) { f.book_open = true; f.pixel_selection_active = true; },
       "Not available while a Book is open"},
      {"paste", [](CommandFacts&) {}, "The clipboard is empty"},
      {"paste", [](CommandFacts& f) { f.workspace_mode = 1; }, std::nullopt},
      {"copy", [](CommandFacts& f) { f.workspace_mode = 1; f.pixel_selection_active = true; }, "Select a graphic object"},
      {"reselect", [](CommandFacts& f) { f.remembered_object_selection = true; }, "No selection has been made yet"},
      {"undo", [](CommandFacts& f) { f.pending_canvas_edit = true; }, std::nullopt},
      {"redo", [](CommandFacts&) {}, "Nothing to redo"},
      {"layer_effects", [](CommandFacts& f) { f.layer_effects_reason = "Effects need a raster layer"; },
       "Effects need a raster layer"},
  };
  for (const AvailabilityCase& c : cases) {
    CommandFacts f = availability_test_document();
    c.setup(f);
    const std::optional<std::string> reason = availability_test_reason(c.id, f);
    if (c.reason) {
      EXPECT_EQ(reason.value_or("(none)"), *c.reason) << c.id;
    } else {
      EXPECT_FALSE(reason) << c.id << ": " << reason.value_or("");
    }
  }
}

TEST(CommandAvailability, VectorRequirementTexts) {
  ObjectSelectionSummary s;
  EXPECT_EQ(vector_requirement_reason(0, s, true, true).value_or(""), "Close the Book before creating a standalone document");
  EXPECT_EQ(vector_requirement_reason(2, s, false, false).value_or(""), "Open or create a document first");
  EXPECT_EQ(vector_requirement_reason(16, s, false, true).value_or(""),
            "Select exactly two open endpoints with Direct Selection");
  s.group = true;
  s.selected_objects = 2;
  EXPECT_EQ(vector_requirement_reason(8, s, false, true).value_or(""), "Select one group");
  EXPECT_FALSE(vector_requirement_reason(7, s, false, true));
  EXPECT_FALSE(vector_requirement_reason(18, s, false, true));
}

}  // namespace
}  // namespace tamsel::commands
