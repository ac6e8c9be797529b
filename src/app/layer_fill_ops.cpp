#include "app/layer_fill_ops.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <variant>

#include "app/app_state.h"
#include "app/autosave.h"
#include "app/cmd_payloads.h"
#include "app/cmd_services.h"
#include "app/layer_commands.h"
#include "app/notice.h"
#include "app/operation_handlers.h"
#include "app/tool_pixel_changes.h"
#include "common/utf.h"
#include "document/adjustment_compile.h"
#include "document/color_lookup.h"
#include "document/edit_history.h"
#include "document/fill_layer_settings.h"
#include "document/layer_snapshots.h"
#include "document/mask_grid.h"
#include "paint/fill_layer_render.h"
#include "platform/file_read.h"
#include "render/canvas_invalidation.h"

namespace tamsel::app {

namespace {

document::Layer* fill_active_layer(AppState& app) {
  if (!app.documents.document_open || !app.documents.document) return nullptr;
  document::Document& doc = *app.documents.document;
  return doc.active_layer < doc.layers.size() ? &doc.layers[doc.active_layer] : nullptr;
}

// The shared layer-command guard, and no live stroke holds the canvas.
bool fill_canvas_free(AppState& app) {
  return layer_command_guard_passes(app) && !app.hub.live_stroke.stroke_in_progress;
}

bool fill_in_animation(const AppState& app) { return app.shell.workspace_mode == ui::WorkspaceMode::animation; }

// Everything pending is finished, in order, before a layer is made.
void run_layer_commit_sequence(AppState& app) {
  run_layer_command_prologue(app);
  CommandServices& services = command_services(app);
  services.finish_pending_stroke(app);
  services.finish_text_edit(app);
}

// The settings drawn into one tile per canvas slot (none where a tile would be
// wholly transparent); none when the tile store is unusable.
std::optional<document::TileSlots> render_fill_layer_tiles(AppState& app, const document::FillLayerSettings& settings) {
  document::TileDevice* tiles = live_tile_device(app);
  if (!tiles || !tiles->health().ok()) return std::nullopt;
  const std::uint32_t width = app.documents.canvas_width, height = app.documents.canvas_height;
  const paint::MainColor main = app.brush.main_color;
  const std::vector<std::uint8_t> rgba = paint::render_fill_layer_rgba(settings, width, height, {main.r, main.g, main.b});
  return document::slots_from_canvas_rgba(*tiles, rgba, width, height);
}

// A new layer named `prefix` and the next number, above the active layer in
// its folder; none after the notice when the structure cannot be captured
// for undo.
std::optional<std::size_t> insert_generated_layer(AppState& app, std::string_view prefix,
                                                  std::optional<document::LayerStructureSnapshot>& before) {
  document::Document& doc = *app.documents.document;
  document::TileDevice* tiles = live_tile_device(app);
  if (!tiles) return std::nullopt;
  auto snapshot = document::capture_layer_structure(doc, *tiles, false);
  if (!snapshot) {
    set_notice(app, "Layer structure could not be changed", snapshot.error().message);
    return std::nullopt;
  }
  before = std::move(snapshot).value();
  return document::insert_new_prefixed_layer(doc, doc.active_layer + 1, prefix);
}

// The live fill edits: nothing unless the canvas is free, outside Animation,
// on an unlocked fill layer.
const document::FillLayerSettings* live_fill_target(AppState& app) {
  if (!fill_canvas_free(app) || fill_in_animation(app)) return nullptr;
  const document::Layer* layer = fill_active_layer(app);
  if (!layer || layer->locked) return nullptr;
  return layer->fill.get();
}

void apply_live_fill(AppState& app, document::FillLayerSettings settings) {
  if (!apply_fill_settings_to_active_layer(app, std::move(settings))) return;
  // Live fill edits are not undoable: the history moves on and the saved
  // state can no longer be reached by undo.
  document::record_change_without_undo(app.documents.history);
}

void prepare_adjustment_params(document::AdjustmentParams& params) {
  document::sanitize_adjustment_params(params);
  if (auto* balance = std::get_if<document::ColorBalanceParams>(&params.payload)) {
    if (balance->preserve_luminosity == 1) balance->preserve_luminosity = 0;
  }
}

std::unique_ptr<document::AdjustmentState> compiled_adjustment(document::AdjustmentParams params) {
  auto state = std::make_unique<document::AdjustmentState>();
  state->compiled = document::compile_adjustment(params);
  state->params = std::move(params);
  return state;
}

void adjustment_changed(AppState& app, std::uint64_t layer_id) {
  app.documents.document->revision += 1;
  app.canvas.invalidation.layer_changed_tiles[layer_id] = render::WholeLayer{};
  render::invalidate_canvas_after_edit(app.canvas.invalidation);
  notify_layer_pixels_changed(app, default_layer_change_services(), layer_id, {}, false, 0, 0);
  app.canvas.render_needed = true;
  app.documents.modified = true;
  app.frame.redraw_requested = true;
}

// ---- command bodies

void fill_op_new_solid(AppState& app, const commands::AppCommand&) {
  const paint::MainColor c = app.brush.main_color;
  new_fill_layer(app, {document::SolidFillSettings{{c.r, c.g, c.b, 255}}});
}

void fill_op_new_gradient(AppState& app, const commands::AppCommand&) {
  const paint::MainColor c = app.brush.main_color;
  new_fill_layer(app, {document::new_gradient_fill_settings({c.r, c.g, c.b}, app.documents.canvas_width,
                                                            app.documents.canvas_height)});
}

void fill_op_color(AppState& app, const commands::AppCommand& command) {
  const auto* color = std::get_if<commands::ColorPayload>(&command.payload);
  if (!color || !color->rgba) return;
  const auto& c = *color->rgba;
  set_fill_color(app, {c[0], c[1], c[2], c[3]});
}

void fill_op_gradient(AppState& app, const commands::AppCommand& command) {
  const auto* g = std::get_if<settings::ToolGradient>(&command.payload);
  if (!g) return;
  document::GradientRamp ramp;
  for (const settings::ToolGradientStop& s : g->stops) {
    ramp.stops.push_back({s.pos, {s.color.r, s.color.g, s.color.b, s.alpha}, s.use_main ? std::uint8_t(1) : std::uint8_t(0)});
  }
  ramp.reverse = g->reverse ? 1 : 0;
  set_fill_gradient(app, static_cast<std::uint8_t>(g->shape), g->dither ? 1 : 0, std::move(ramp));
}

void fill_op_direction(AppState& app, const commands::AppCommand& command) {
  if (const auto d = payload_byte(command)) set_fill_gradient_direction(app, *d);
}

void fill_op_placement(AppState& app, const commands::AppCommand& command) {
  const auto* v = std::get_if<commands::ValuesPayload>(&command.payload);
  if (!v || v->values.size() != 3) return;
  set_fill_pattern_placement(app, v->values[0], v->values[1], v->values[2]);
}

// 104 from the New Adjustment Layer menu: the kind's defaults.
void fill_op_new_adjustment(AppState& app, const commands::AppCommand& command) {
  const auto kind = payload_integer(command);
  if (!kind || *kind < 0 || *kind >= document::kAdjustmentKindCount) return;
  new_adjustment_layer(app, document::default_adjustment_params(static_cast<document::AdjustmentKind>(*kind)));
}

void fill_op_color_lookup(AppState& app, const commands::AppCommand&) { load_color_lookup_file(app); }

}  // namespace

// The rendered tiles take the place of the layer's, and the canvas and the
// layers that follow this one are told.
void put_layer_slots(AppState& app, std::uint64_t layer_id, document::TileSlots slots) {
  document::Layer* layer = document::find_layer(*app.documents.document, layer_id);
  if (!layer) return;
  std::vector<std::uint64_t> indices;
  indices.reserve(slots.size());
  for (std::uint64_t i = 0; i < slots.size() && i < layer->pixels.slots.size(); ++i) {
    (void)document::put_grid_tile(layer->pixels, i, std::move(slots[i]));
    indices.push_back(i);
  }
  app.documents.document->revision += 1;
  render::mark_canvas_tiles_dirty(app.canvas.invalidation, indices);
  notify_layer_pixels_changed(app, default_layer_change_services(), layer_id, indices, false, 0, 0);
  render::invalidate_canvas_after_edit(app.canvas.invalidation);
  app.canvas.render_needed = true;
  app.documents.modified = true;
  app.frame.redraw_requested = true;
}

bool prepare_layer_command(AppState& app) {
  if (!fill_canvas_free(app) || !fill_active_layer(app)) return false;
  run_layer_commit_sequence(app);
  return true;
}

void new_fill_layer(AppState& app, document::FillLayerSettings settings) {
  if (!fill_canvas_free(app) || !fill_active_layer(app)) return;
  if (fill_in_animation(app)) {
    set_notice(app, "Unavailable in Animation mode",
               "Fill layers cannot be created in Animation. Switch to Illustration or Vector first.");
    return;
  }
  run_layer_commit_sequence(app);
  if (!fill_active_layer(app)) return;
  auto slots = render_fill_layer_tiles(app, settings);
  if (!slots) return;
  std::optional<document::LayerStructureSnapshot> before;
  const auto index = insert_generated_layer(app, "Fill ", before);
  if (!index) return;
  document::Layer& layer = app.documents.document->layers[*index];
  layer.fill = std::make_unique<document::FillLayerSettings>(std::move(settings));
  record_inserted_layers(app, std::array{*index}, std::move(before));
  put_layer_slots(app, layer.id, std::move(*slots));
}

bool apply_fill_settings_to_active_layer(AppState& app, document::FillLayerSettings settings) {
  document::Layer* layer = fill_active_layer(app);
  if (!layer || !layer->fill) return false;
  auto slots = render_fill_layer_tiles(app, settings);
  if (!slots) return false;
  *layer->fill = std::move(settings);
  put_layer_slots(app, layer->id, std::move(*slots));
  return true;
}

void set_fill_color(AppState& app, document::Rgba8 color) {
  if (!live_fill_target(app)) return;
  apply_live_fill(app, {document::SolidFillSettings{color}});
}

void set_fill_gradient(AppState& app, std::uint8_t shape, std::uint8_t dither, document::GradientRamp stops) {
  const document::FillLayerSettings* current = live_fill_target(app);
  const auto* gradient = current ? std::get_if<document::GradientFillSettings>(&current->kind) : nullptr;
  if (!gradient) return;
  document::GradientFillSettings next = *gradient;
  document::normalize_gradient_stops(stops);
  next.stops = std::move(stops);
  next.shape = std::min<std::uint8_t>(shape, 4);
  next.dither = dither;
  apply_live_fill(app, {std::move(next)});
}

void set_fill_gradient_direction(AppState& app, std::uint8_t direction) {
  const document::FillLayerSettings* current = live_fill_target(app);
  const auto* gradient = current ? std::get_if<document::GradientFillSettings>(&current->kind) : nullptr;
  if (!gradient) return;
  document::GradientFillSettings next = *gradient;
  document::set_gradient_fill_direction(next, direction, app.documents.canvas_width, app.documents.canvas_height);
  apply_live_fill(app, {std::move(next)});
}

void set_fill_pattern_placement(AppState& app, double scale, double offset_x, double offset_y) {
  const document::FillLayerSettings* current = live_fill_target(app);
  const auto* pattern = current ? std::get_if<document::PatternFillSettings>(&current->kind) : nullptr;
  if (!pattern) return;
  document::PatternFillSettings next = *pattern;
  document::set_pattern_fill_placement(next, scale, offset_x, offset_y);
  apply_live_fill(app, {std::move(next)});
}

void new_adjustment_layer(AppState& app, document::AdjustmentParams params) {
  if (!prepare_layer_command(app)) return;
  prepare_adjustment_params(params);
  auto state = compiled_adjustment(std::move(params));
  std::optional<document::LayerStructureSnapshot> before;
  const auto index = insert_generated_layer(app, "Adjustment ", before);
  if (!index) return;
  document::Layer& layer = app.documents.document->layers[*index];
  layer.adjustment = std::move(state);
  record_inserted_layers(app, std::array{*index}, std::move(before));
  adjustment_changed(app, layer.id);
}

void set_adjustment_params(AppState& app, document::AdjustmentParams params) {
  if (!fill_canvas_free(app)) return;
  document::Layer* layer = fill_active_layer(app);
  if (!layer || layer->locked) return;
  prepare_adjustment_params(params);
  if (!layer->adjustment) return;
  const document::AdjustmentParams& old = layer->adjustment->params;
  const auto kind = params.kind();
  if ((kind == document::AdjustmentKind::Curves || kind == document::AdjustmentKind::GradientMap) &&
      document::adjustment_params_eq(old, params)) {
    return;
  }
  document::EditHistory& h = app.documents.history;
  const document::entry::AdjustmentSettings* last =
      h.undo.empty() ? nullptr : h.undo.back().as<document::entry::AdjustmentSettings>();
  if (!h.open_group && h.merge_layer_settings && last && last->layer_id == layer->id) {
    // The run's first entry already holds the value from before the drag.
    h.revision += 1;
  } else {
    document::push_history_entry(h, document::HistoryEntry(document::entry::AdjustmentSettings{
                                        layer->id, document::clone_adjustment_params(old)}));
    h.merge_layer_settings = true;
  }
  layer->adjustment = compiled_adjustment(std::move(params));
  adjustment_changed(app, layer->id);
}

Result<std::vector<std::uint8_t>> read_color_lookup_file(const std::filesystem::path& path) {
  auto bytes = platform::read_regular_file(path, kColorLookupFileLimit);
  if (!bytes && bytes.error().code == ErrorCode::limit) {
    return make_error(ErrorCode::limit, "the file is larger than Tamsel's 64 MiB Color Lookup limit");
  }
  return bytes;
}

void load_color_lookup_file(AppState& app) {
  const document::Layer* layer = fill_active_layer(app);
  if (!layer || layer->locked || !layer->adjustment) return;
  const auto* current = std::get_if<document::ColorLookupParams>(&layer->adjustment->params.payload);
  if (!current) return;
  const std::uint8_t dither = current->dither, data_order = current->data_order_bgr,
                     table_order = current->table_order_bgr;
  CommandServices& services = command_services(app);
  services.leave_vector_mask_edit(app);
  if (!fill_canvas_free(app)) return;
  platform::OpenFileDialogRequest request;
  request.filters = {{"3D LUT", {"cube"}}};
  auto chosen = services.show_open_file_dialog(request);
  if (!chosen || !chosen.value() || chosen.value()->empty()) return;
  const std::filesystem::path path = chosen.value()->front();
  std::string file_name = "lookup.cube", title = "Color Lookup";
  if (const std::string name = path.filename().string(); !name.empty() && is_valid_utf8(name)) file_name = name;
  if (const std::string stem = path.stem().string(); !stem.empty() && is_valid_utf8(stem)) title = stem;
  auto bytes = read_color_lookup_file(path);
  if (!bytes) {
    set_notice(app, "Color Lookup", path.string() + " could not be read: " + bytes.error().message);
    return;
  }
  auto params = document::build_color_lookup_adjustment(title, file_name, std::move(*bytes), std::nullopt, dither,
                                                        data_order, table_order);
  if (!params) {
    set_notice(app, "Color Lookup", path.string() + " is not a valid 3D LUT: " + params.error().message);
    return;
  }
  set_adjustment_params(app, {std::move(*params)});
  ui::CanvasNotice n;
  n.title = "Color Lookup loaded";
  n.body = file_name;
  app.shell.canvas_notice = std::move(n);
}

std::span<const OperationHandler> fill_and_adjustment_operations() {
  static const OperationHandler kOps[] = {
      {CommandOperation::create_solid_fill_layer, &fill_op_new_solid},
      {CommandOperation::create_gradient_fill_layer, &fill_op_new_gradient},
      {CommandOperation::create_adjustment_layer, &fill_op_new_adjustment},
      {CommandOperation::load_color_lookup_file, &fill_op_color_lookup},
      {CommandOperation::set_fill_layer_color, &fill_op_color},
      {CommandOperation::set_fill_layer_gradient, &fill_op_gradient},
      {CommandOperation::set_fill_layer_pattern, &fill_op_direction},
      {CommandOperation::set_fill_pattern_placement, &fill_op_placement},
  };
  return kOps;
}

}  // namespace tamsel::app
