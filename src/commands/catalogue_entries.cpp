#include "commands/catalogue_entries.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "commands/tool_names.h"
#include "commands/vector_commands.h"
#include "settings/dock_layout.h"

namespace tamsel::commands {

namespace {

using A = Availability;

enum CatalogueCategory : std::uint8_t {
  cat_file, cat_edit, cat_selection, cat_view, cat_layer, cat_filter, cat_object, cat_path, cat_tools, cat_panels,
  cat_workspace, cat_animation, cat_app
};

inline constexpr int kCatalogueCommand = -1;
inline constexpr std::int64_t kCatalogueNoPayload = -1;

// One row of the first four stages. `action` is a fixed action's tag, or
// kCatalogueCommand for a command `code` with an optional one-number payload
// (bytes packed lowest first). `name` is a name key, or a fixed English name
// when `literal_name` is set; empty: "cmd.<id>.name".
struct CatalogueRow {
  std::string_view id;
  int action = kCatalogueCommand;
  std::uint16_t code = 0;
  std::int64_t payload = kCatalogueNoPayload;
  std::string_view keywords;
  Availability availability = A::needs_document;
  std::uint8_t category = cat_layer;
  std::string_view name;
  bool literal_name = false;
};

constexpr CatalogueRow catalogue_action(std::string_view id, std::uint8_t tag, Availability availability,
                                        std::uint8_t category) {
  return CatalogueRow{id, tag, 0, kCatalogueNoPayload, {}, availability, category, {}, false};
}

constexpr CatalogueRow catalogue_code(std::string_view id, std::uint16_t code, std::string_view keywords,
                                      Availability availability, std::uint8_t category,
                                      std::int64_t payload = kCatalogueNoPayload) {
  return CatalogueRow{id, kCatalogueCommand, code, payload, keywords, availability, category, {}, false};
}

namespace s = shortcut;

// Stage 1: 48 fixed actions with four commands among them.
constexpr std::array<CatalogueRow, 52> kCatalogueStage1 = {{
    catalogue_action("new_document", s::new_document, A::not_in_book, cat_file),
    catalogue_action("open", s::open, A::always_available, cat_file),
    catalogue_action("save", s::save, A::needs_document, cat_file),
    catalogue_action("save_as", s::save_as, A::needs_document, cat_file),
    catalogue_action("export_png", s::export_png, A::needs_document, cat_file),
    catalogue_action("undo", s::undo, A::undo_availability, cat_edit),
    catalogue_action("redo", s::redo, A::redo_availability, cat_edit),
    catalogue_action("copy", s::copy, A::needs_selection_or_object, cat_edit),
    catalogue_action("cut", s::cut, A::needs_selection_or_object, cat_edit),
    catalogue_action("paste", s::paste, A::paste_availability, cat_edit),
    catalogue_action("paste_new_layer", s::paste_new_layer, A::paste_availability, cat_edit),
    catalogue_action("fill_selection_foreground", s::fill_selection_foreground, A::needs_pixel_selection, cat_edit),
    catalogue_action("select_all", s::select_all, A::needs_document, cat_selection),
    catalogue_action("deselect", s::deselect, A::needs_selection_or_object, cat_selection),
    catalogue_action("reselect", s::reselect, A::needs_remembered_selection, cat_selection),
    catalogue_action("select_layer_alpha", s::select_layer_alpha, A::needs_document, cat_selection),
    catalogue_action("invert_selection", s::invert_selection, A::needs_pixel_selection, cat_selection),
    catalogue_action("new_layer", s::new_layer, A::needs_document, cat_layer),
    catalogue_action("duplicate_layer", s::duplicate_layer, A::needs_document, cat_layer),
    catalogue_action("delete_layer", s::delete_layer, A::needs_second_layer, cat_layer),
    catalogue_action("toggle_layer_visible", s::toggle_layer_visible, A::needs_document, cat_layer),
    catalogue_action("cycle_blend_mode", s::cycle_blend_mode, A::needs_document, cat_layer),
    catalogue_action("opacity_up", s::opacity_up, A::needs_document, cat_layer),
    catalogue_action("opacity_down", s::opacity_down, A::needs_document, cat_layer),
    catalogue_action("group_graphic", s::group_graphic, A::needs_document, cat_layer),
    catalogue_action("ungroup_graphic", s::ungroup_graphic, A::needs_document, cat_layer),
    catalogue_action("clone_graphic", s::clone_graphic, A::needs_document, cat_layer),
    catalogue_action("unlink_graphic_clone", s::unlink_graphic_clone, A::needs_document, cat_layer),
    catalogue_code("select_clone_original", 201, "clone source linked vector object", A::needs_document, cat_layer),
    catalogue_code("add_layer_below", 70, "raster under beneath new", A::needs_document, cat_layer),
    catalogue_code("add_paper_layer", 72, "background white base restore backing", A::needs_no_paper_base, cat_layer),
    catalogue_code("layer_effects", 98,
                   "fx layer style drop shadow stroke outline glow bevel emboss color gradient overlay",
                   A::layer_effects_availability, cat_layer),
    catalogue_action("repeat_last_filter", s::repeat_last_filter, A::needs_document, cat_filter),
    catalogue_action("fit_view", s::fit_view, A::needs_document, cat_view),
    catalogue_action("actual_pixels", s::actual_pixels, A::needs_document, cat_view),
    catalogue_action("toggle_fullscreen", s::toggle_fullscreen, A::always_available, cat_view),
    catalogue_action("toggle_smart_guides", s::toggle_smart_guides, A::always_available, cat_view),
    catalogue_action("toggle_canvas_focus", s::toggle_canvas_focus, A::always_available, cat_view),
    catalogue_action("brush_size_up", s::brush_size_up, A::needs_document, cat_tools),
    catalogue_action("brush_size_down", s::brush_size_down, A::needs_document, cat_tools),
    catalogue_action("toggle_mode", s::toggle_mode, A::always_available, cat_workspace),
    catalogue_action("memory_readout", s::memory_readout, A::always_available, cat_app),
    catalogue_action("open_manual", s::open_manual, A::always_available, cat_app),
    catalogue_action("swap_colors", s::swap_colors, A::needs_document, cat_tools),
    catalogue_action("reset_colors", s::reset_colors, A::needs_document, cat_tools),
    catalogue_action("anim_new_frame", s::anim_new_frame, A::needs_animation_mode, cat_animation),
    catalogue_action("anim_duplicate_frame", s::anim_duplicate_frame, A::needs_animation_mode, cat_animation),
    catalogue_action("anim_clone_frame", s::anim_clone_frame, A::needs_animation_mode, cat_animation),
    catalogue_action("anim_delete_frame", s::anim_delete_frame, A::needs_animation_mode, cat_animation),
    catalogue_action("anim_copy_frame", s::anim_copy_frame, A::needs_animation_mode, cat_animation),
    catalogue_action("anim_paste_frame", s::anim_paste_frame, A::needs_animation_mode, cat_animation),
    catalogue_action("anim_toggle_onion", s::anim_toggle_onion, A::needs_animation_mode, cat_animation),
}};

// Stage 2: the animation exports.
constexpr std::array<CatalogueRow, 3> kCatalogueStage2 = {{
    catalogue_code("export_anim_gif", 550, "animated movie loop", A::needs_exportable_animation, cat_animation, 0),
    catalogue_code("export_anim_mp4", 550, "video movie h264", A::needs_exportable_animation, cat_animation, 1),
    catalogue_code("export_anim_apng", 550, "transparency loop", A::needs_exportable_animation, cat_animation, 2),
}};

// Stage 3: commands whose category follows from the id (the category here is
// a placeholder). Code 608 rows carry their filter payload separately.
constexpr std::uint16_t kCatalogueOpenFilter = 608;
constexpr std::array<CatalogueRow, 49> kCatalogueStage3 = {{
    catalogue_code("import_psd", 2, "photoshop open layered", A::not_in_book, 0),
    catalogue_code("import_image_layer", 3, "png jpeg place photo", A::needs_document, 0),
    catalogue_code("import_svg_layers", 4, "svg vector place inkscape", A::needs_document, 0),
    catalogue_code("import_gif", 5, "animation frames", A::not_in_book, 0),
    catalogue_code("import_image_sequence", 6, "animation frames png folder", A::not_in_book, 0),
    catalogue_code("import_abr", 315, "photoshop brush pack tips", A::needs_document, 0),
    catalogue_code("export_as", 535, "format crop size png jpeg pdf psd svg", A::needs_document, 0),
    catalogue_code("export_jpeg", 53, "jpg save picture", A::needs_document, 0),
    catalogue_code("export_pdf", 54, "print document single page", A::needs_document, 0),
    catalogue_code("export_psd", 55, "photoshop layered send", A::needs_document, 0),
    catalogue_code("export_ora", 56, "ora gimp krita mypaint layered interchange", A::needs_document, 0),
    catalogue_code("export_svg", 57, "vector paths illustrator", A::needs_document, 0),
    catalogue_code("export_cmyk_tiff", 699, "print press separation icc profile tif ink", A::needs_document, 0),
    catalogue_code("export_book_pages", 41, "batch every page comic", A::needs_open_book, 0),
    catalogue_code("new_solid_fill_layer", 102, "fill non-destructive flat color colour", A::needs_document, 0),
    catalogue_code("new_gradient_fill_layer", 103, "fill non-destructive ramp", A::needs_document, 0),
    catalogue_code("rasterize_layer", 77, "flatten bake fill adjustment vector graphic objects to pixels",
                   A::needs_rasterizable_layer, 0),
    catalogue_code("new_clone_layer", 78, "linked copy live duplicate mirror follow source", A::needs_document, 0),
    catalogue_code("break_clone_link", 79, "unlink clone layer keep pixels", A::needs_unlocked_clone_layer, 0),
    catalogue_code("vectorize_layer", 674, "image trace bitmap to vector shapes svg convert", A::vectorize_availability,
                   0),
    catalogue_code("add_layer_mask", 491, "hide reveal non-destructive", A::needs_layer_without_mask, 0),
    catalogue_code("mask_selection", 495, "hide selected region", A::needs_pixel_selection, 0, 1),
    catalogue_code("mask_outside_selection", 495, "hide everything else crop non-destructive",
                   A::needs_pixel_selection, 0, 0),
    catalogue_code("mask_to_selection", 338, "load layer mask coverage select", A::needs_layer_mask, 0),
    catalogue_code("rotate_canvas_90_cw", 639, "turn quarter image orientation lossless", A::needs_document, 0, 0),
    catalogue_code("rotate_canvas_90_ccw", 639, "turn quarter image orientation lossless", A::needs_document, 0, 1),
    catalogue_code("rotate_canvas_180", 639, "turn half image orientation lossless", A::needs_document, 0, 2),
    catalogue_code("flip_canvas_horizontal", 639, "mirror image check symmetry lossless", A::needs_document, 0, 3),
    catalogue_code("flip_canvas_vertical", 639, "mirror image upside down lossless", A::needs_document, 0, 4),
    catalogue_code("vector_mask_from_selection", 496, "trace path selection boundary bezier non-destructive",
                   A::needs_pixel_selection, 0),
    catalogue_code("path_to_selection", 339, "load vector mask path geometry select", A::needs_vector_mask, 0),
    catalogue_code("apply_layer_mask", 497, "bake commit flatten mask", A::needs_layer_mask, 0),
    catalogue_code("delete_layer_mask", 498, "remove discard mask", A::needs_layer_mask, 0),
    catalogue_code("toggle_layer_mask_enabled", 499, "turn off mask temporarily", A::needs_layer_mask, 0),
    catalogue_code("save_selection_channel", 82, "store named alpha keep", A::needs_pixel_selection, 0),
    catalogue_code("group_selected_layers", 114, "folder group set organize", A::needs_document, 0),
    catalogue_code("new_folder", 115, "empty group organize layers", A::needs_document, 0),
    catalogue_code("ungroup_active", 118, "dissolve release folder", A::needs_document, 0),
    catalogue_code("merge_down", 74, "flatten combine below", A::needs_mergeable_pair, 0),
    catalogue_code("merge_visible", 75, "flatten all combine", A::needs_document, 0),
    catalogue_code("filter_halftone", kCatalogueOpenFilter, "screentone dots print screen comic newsprint lpi",
                   A::needs_document, 0),
    catalogue_code("filter_color_to_alpha", kCatalogueOpenFilter,
                   "transparent remove white paper scan lineart knockout color colour", A::needs_document, 0),
    catalogue_code("filter_median", kCatalogueOpenFilter,
                   "percentile rank despeckle noise thin thicken ink erode dilate", A::needs_document, 0),
    catalogue_code("filter_lens_blur", kCatalogueOpenFilter, "bokeh disc aperture depth field blur",
                   A::needs_document, 0),
    catalogue_code("filter_motion_blur", kCatalogueOpenFilter, "speed lines directional smear movement blur",
                   A::needs_document, 0),
    catalogue_code("filter_emboss", kCatalogueOpenFilter, "relief chisel carve directional light stylize",
                   A::needs_document, 0),
    catalogue_code("filter_edge_detect", kCatalogueOpenFilter, "sobel find edges outline trace contour stylize",
                   A::needs_document, 0),
    catalogue_code("toggle_quick_mask", 394, "rubylith paint selection edit brush mask veil", A::needs_document, 0),
    catalogue_code("enclose_and_fill", 395, "flat flatting specks lasso fill inside regions cleanup",
                   A::needs_pixel_selection, 0),
}};

constexpr CatalogueRow catalogue_named(CatalogueRow row, std::string_view name, bool literal) {
  row.name = name;
  row.literal_name = literal;
  return row;
}

// Stage 4.
constexpr std::array<CatalogueRow, 23> kCatalogueStage4 = {{
    catalogue_named(catalogue_code("selection_expand", 607, "modify selection edge grow shrink soften",
                                   A::needs_pixel_selection, cat_selection, 0),
                    "Expand Selection", true),
    catalogue_named(catalogue_code("selection_contract", 607, "modify selection edge grow shrink soften",
                                   A::needs_pixel_selection, cat_selection, 1),
                    "Contract Selection", true),
    catalogue_named(catalogue_code("selection_border", 607, "modify selection edge grow shrink soften",
                                   A::needs_pixel_selection, cat_selection, 2),
                    "Border Selection", true),
    catalogue_named(catalogue_code("selection_feather", 607, "modify selection edge grow shrink soften",
                                   A::needs_pixel_selection, cat_selection, 3),
                    "Feather Selection", true),
    catalogue_code("soft_proof", 694, "press print simulate preview proof colors cmyk", A::needs_document, cat_view),
    catalogue_code("proof_setup", 695, "press profile icc choose load cmyk proof", A::always_available, cat_view),
    catalogue_code("zoom_in", 456, "magnify", A::needs_document, cat_view),
    catalogue_code("zoom_out", 457, "magnify", A::needs_document, cat_view),
    catalogue_code("rotate_cw", 618, "turn", A::needs_document, cat_view),
    catalogue_code("rotate_ccw", 619, "turn", A::needs_document, cat_view),
    catalogue_code("rotate_reset", 620, "turn straighten", A::needs_document, cat_view),
    catalogue_code("mirror_h", 503, "flip", A::needs_document, cat_view),
    catalogue_code("mirror_v", 504, "flip", A::needs_document, cat_view),
    catalogue_code("toggle_grid", 448, "guides", A::always_available, cat_view),
    catalogue_code("toggle_theme", 600, "appearance skin dark light", A::always_available, cat_view),
    catalogue_named(catalogue_code("reset_layout", 505, "workspace dock panels arrangement default",
                                   A::always_available, cat_workspace),
                    "menu.reset_workspace_layout", false),
    catalogue_named(catalogue_code("reset_tool_layout", 379, "tool strip order toolbar arrangement default",
                                   A::always_available, cat_workspace),
                    "menu.reset_tool_strip_layout", false),
    catalogue_code("open_shortcuts", 641, "hotkeys keybindings rebind", A::always_available, cat_app),
    catalogue_code("free_transform", 369, "scale rotate skew", A::needs_document, cat_edit),
    catalogue_code("crop_to_selection", 374, "trim", A::needs_selection_outside_book, cat_edit),
    catalogue_code("image_size", 638, "resample scale artwork resize dpi resolution", A::needs_unfixed_canvas,
                   cat_edit),
    catalogue_code("canvas_size", 640, "resize crop extend pad", A::needs_unfixed_canvas, cat_edit),
    catalogue_code("save_workspace", 649, "layout dock panels arrangement", A::always_available, cat_workspace),
}};

// The default payloads of the filter rows: kind, then parameters in payload order.
FilterDialogValues catalogue_filter_payload(std::string_view id) {
  if (id == "filter_halftone") return {15, {85.0, 45.0, 1.0, 0.0}};
  if (id == "filter_color_to_alpha") return {16, {0.0, 1.0, 255.0, 255.0, 255.0}};
  if (id == "filter_median") return {17, {3.0, 50.0}};
  if (id == "filter_lens_blur") return {18, {8.0}};
  if (id == "filter_motion_blur") return {19, {0.0, 20.0}};
  if (id == "filter_emboss") return {20, {135.0, 1.0}};
  return {21, {0.0}};  // filter_edge_detect
}

std::uint8_t catalogue_stage3_category(std::string_view id) {
  if (id.starts_with("import_") || id.starts_with("export_")) return cat_file;
  if (id.starts_with("save_selection") || id == "toggle_quick_mask") return cat_selection;
  return cat_layer;
}

std::uint8_t catalogue_vector_category(std::string_view word) {
  if (word == "File") return cat_file;
  if (word == "View") return cat_view;
  if (word == "Tools") return cat_tools;
  if (word == "Type") return cat_path;
  if (word.starts_with("Select")) return cat_selection;
  if (word.starts_with("Object")) return cat_object;
  if (word.starts_with("Path")) return cat_path;
  return cat_edit;
}

struct CatalogueBuilder {
  i18n::Translator tr;
  std::vector<CommandCatalogEntry> out;

  bool has_id(std::string_view id) const { return find_catalog_entry(out, id) != nullptr; }

  bool has_action(const ShortcutAction& action) const {
    for (const CommandCatalogEntry& e : out) {
      if (const auto* a = std::get_if<ShortcutAction>(&e.target); a && *a == action) return true;
    }
    return false;
  }

  void add_action(const ShortcutAction& action, std::string_view keywords, Availability availability,
                  std::uint8_t category) {
    out.push_back(CommandCatalogEntry{std::string(shortcut_action_id(action)),
                                      std::string(shortcut_action_name(action, tr)), std::string(keywords), category,
                                      action, availability});
  }

  void add_row(const CatalogueRow& row, std::uint8_t category) {
    if (row.action != kCatalogueCommand) {
      add_action(ShortcutAction::fixed(static_cast<std::uint8_t>(row.action)), row.keywords, row.availability,
                 category);
      return;
    }
    AppCommand command{row.code, NoPayload{}};
    if (row.code == kCatalogueOpenFilter) {
      command.payload = catalogue_filter_payload(row.id);
    } else if (row.payload != kCatalogueNoPayload) {
      command.payload = row.payload;
    }
    std::string name;
    if (row.literal_name) {
      name = row.name;
    } else if (!row.name.empty()) {
      name = tr(row.name);
    } else {
      name = tr("cmd." + std::string(row.id) + ".name");
    }
    out.push_back(CommandCatalogEntry{std::string(row.id), std::move(name), std::string(row.keywords), category,
                                      std::move(command), row.availability});
  }

  void add_command(std::string_view id, std::string name, std::string_view keywords, std::uint8_t category,
                   AppCommand command, Availability availability) {
    out.push_back(CommandCatalogEntry{std::string(id), std::move(name), std::string(keywords), category,
                                      std::move(command), availability});
  }
};

constexpr std::array<std::uint8_t, 26> kCatalogueToolActions = {0,  1,  2,  3,  4,  5,  7,  8,  26, 16, 18, 23, 9,
                                                                10, 11, 12, 15, 13, 14, 24, 27, 19, 20, 21, 22, 25};

// Panel kinds visited after 0..8 (kinds already added are skipped).
constexpr std::array<std::uint8_t, 20> kCataloguePanelWalk = {9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                                                              21, 0, 4, 19, 20, 6, 7, 8, 5, 2};

struct CataloguePanel {
  std::string_view name;
  Availability availability;
};

constexpr std::array<CataloguePanel, 22> kCataloguePanels = {{
    {"Layers", A::always_available},
    {"Brush", A::needs_raster_brush_mode},
    {"Tool Settings", A::always_available},
    {"Create Brush", A::needs_raster_brush_mode},
    {"Color", A::always_available},
    {"Timelapse", A::always_available},
    {"Reference", A::always_available},
    {"Navigator", A::always_available},
    {"Stats", A::always_available},
    {"Properties", A::needs_vector_mode},
    {"Stroke", A::needs_vector_mode},
    {"Appearance", A::needs_vector_mode},
    {"Align", A::needs_vector_mode},
    {"Typography", A::needs_vector_mode},
    {"Symbols", A::needs_vector_mode},
    {"Pathfinder", A::needs_vector_mode},
    {"All Vector Tools", A::needs_vector_mode},
    {"Artboards and Export Sets", A::needs_vector_mode},
    {"Advanced Authoring", A::needs_vector_mode},
    {"Swatches", A::needs_vector_mode},
    {"Gradient", A::needs_vector_mode},
    {"Object Layers", A::needs_vector_mode},
}};

struct CatalogueCache {
  std::mutex mutex;
  // Lists are never changed or released once made, so readers keep them without the mutex.
  std::vector<std::pair<std::string, std::unique_ptr<const std::vector<CommandCatalogEntry>>>> lists;
  std::atomic<std::size_t> builds{0};
};

CatalogueCache& catalogue_cache() {
  static CatalogueCache* cache = new CatalogueCache();
  return *cache;
}

}  // namespace

std::vector<CommandCatalogEntry> build_command_catalog_entries(std::string_view language) {
  CatalogueBuilder b{i18n::Translator{language}, {}};
  b.out.reserve(kCatalogEntryCount);

  for (const CatalogueRow& row : kCatalogueStage1) b.add_row(row, row.category);
  for (const CatalogueRow& row : kCatalogueStage2) b.add_row(row, row.category);
  for (const CatalogueRow& row : kCatalogueStage3) b.add_row(row, catalogue_stage3_category(row.id));
  for (const CatalogueRow& row : kCatalogueStage4) b.add_row(row, row.category);

  for (ToolId tool : kCatalogueToolActions) {
    b.add_action(ShortcutAction::select_tool(tool), "tool select", A::not_in_vector_mode, cat_tools);
  }

  for (ToolId tool : default_raster_tool_order()) {
    if (tool <= 27 && tool != kToolBlur && tool != kToolColorize) continue;
    b.add_command(tool_name(tool), std::string(tool_label(tool, b.tr)), "tool select ruler guide aid", cat_tools,
                  AppCommand{331, std::int64_t{tool}}, A::not_in_vector_mode);
  }

  for (const VectorCommand& row : vector_command_table()) {
    ShortcutAction action = vector_command_shortcut_action(row.id);
    if (!action.is_custom() && b.has_action(action)) continue;
    b.out.push_back(CommandCatalogEntry{
        std::string(row.id), std::string(row.label), std::string(row.keywords),
        catalogue_vector_category(row.category), std::move(action),
        row.id == "vector.new_document" ? A::new_vector_document_availability : A::needs_vector_mode});
  }

  const auto add_panel = [&](std::uint8_t kind) {
    const std::string_view id = settings::panel_id(static_cast<settings::PanelTab>(kind));
    if (b.has_id(id)) return;
    const CataloguePanel& panel = kCataloguePanels[kind];
    b.add_command(id, std::string(panel.name), "panel window show open", cat_panels,
                  AppCommand{599, std::int64_t{kind} | std::int64_t{1} << 8}, panel.availability);
  };
  for (std::uint8_t kind = 0; kind <= 8; ++kind) add_panel(kind);
  for (std::uint8_t kind : kCataloguePanelWalk) add_panel(kind);

  const std::array<std::pair<std::string_view, std::string_view>, 3> modes = {{
      {"mode_illustration", "mode.illustration.label"},
      {"mode_vector", "mode.vector.label"},
      {"mode_animation", "mode.animation.label"},
  }};
  for (std::int64_t mode = 0; mode < 3; ++mode) {
    const auto& [id, key] = modes[static_cast<std::size_t>(mode)];
    b.add_command(id, std::string(b.tr(key)), "mode workspace switch", cat_workspace, AppCommand{507, mode},
                  mode == 2 ? A::animation_mode_switch_availability : A::always_available);
  }
  b.out.shrink_to_fit();
  return std::move(b.out);
}

std::span<const CommandCatalogEntry> command_catalog_for(std::string_view language) {
  CatalogueCache& cache = catalogue_cache();
  std::lock_guard lock(cache.mutex);
  for (const auto& [tag, list] : cache.lists) {
    if (tag == language) return *list;
  }
  auto list = std::make_unique<const std::vector<CommandCatalogEntry>>(build_command_catalog_entries(language));
  cache.builds.fetch_add(1, std::memory_order_relaxed);
  cache.lists.emplace_back(std::string(language), std::move(list));
  return *cache.lists.back().second;
}

std::span<const CommandCatalogEntry> command_catalog() {
  // The tag is copied under the language state's lock and the build uses
  // that copy, so the list always matches the tag it is filed under.
  const std::string tag = i18n::active_language();
  return command_catalog_for(tag);
}

const CommandCatalogEntry* find_catalog_entry(std::span<const CommandCatalogEntry> entries, std::string_view id) {
  for (const CommandCatalogEntry& e : entries) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

std::size_t command_catalog_build_count() { return catalogue_cache().builds.load(std::memory_order_relaxed); }

}  // namespace tamsel::commands
