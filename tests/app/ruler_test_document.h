#pragma once
// A document of a Paper and two raster layers on the CPU tile device, shown
// 1:1 (window pixels are canvas pixels), for the ruler and guide tests; and
// the undo and redo steps with the aids handed through the history as the
// Undo command hands them.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "app/app_state.h"
#include "app/cmd_families.h"
#include "app/ruler_state.h"
#include "document/undo_steps.h"
#include "app_test_document.h"

namespace tamsel::app {

class RulerTestDocument : public ::testing::Test {
 public:
  static constexpr std::uint32_t kWidth = 400, kHeight = 200;

  void SetUp() override {
    // A fresh start also for the cases a table runs one after another.
    app.rulers = rulers::RulerState{};
    app.pointer_tools.symmetry = SymmetryGuide{};
    app.pointer_tools.vanishing_points = {};
    app.pointer_tools.vanishing_point_count = 0;
    app.documents.history = document::EditHistory{};
    install_bare_test_document(app, tiles, kWidth, kHeight);
    document::Document& d = *app.documents.document;
    document::insert_new_raster_layer(d, d.layers.size());
    document::insert_new_raster_layer(d, d.layers.size());
    activate(1);
  }

  document::Document& doc() { return *app.documents.document; }
  std::uint64_t layer_id(std::size_t index) { return doc().layers[index].id; }
  // Makes the layer at `index` the active one and lets the rulers follow.
  void activate(std::size_t index) {
    doc().active_layer = index;
    doc().selected_layers = {index};
    sync_ruler_to_active_layer(app);
  }
  std::size_t undo_depth() const { return app.documents.history.undo.size(); }

  void command(std::uint16_t code, commands::CommandPayload payload = {}) {
    sync_ruler_to_active_layer(app);
    ASSERT_TRUE(run_ruler_command(app, commands::AppCommand{code, std::move(payload)})) << code;
  }

  // One step, the aids passing through the history's handover.
  bool step(bool undo) {
    document::AnimationTimeline timeline;
    document::SelectionMask selection;
    std::vector<document::ComicPanel> panels;
    document::StepServices services{timeline, selection, panels, tiles,
                                    document::CanvasRecord{kWidth, kHeight, 96}, nullptr};
    sync_ruler_to_active_layer(app);
    prepare_ruler_handover(app);
    const auto done = undo ? document::undo_step(app.documents.history, doc(), services, {})
                           : document::redo_step(app.documents.history, doc(), services, {});
    take_ruler_handover(app);
    return done.has_value();
  }

  // A placed ruler of `kind` from (x1, y1) to (x2, y2) on the active layer.
  void place_ruler(std::uint8_t kind, float x1, float y1, float x2, float y2) {
    app.rulers.loaded = rulers::RulerEntry{{x1, y1, x2, y2}, kind, true, true, false};
  }

  document::CpuTileDevice tiles;
  AppState app;
};

}  // namespace tamsel::app
