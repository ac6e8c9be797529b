#pragma once
// A small layered document on the test's GPU device for the layer structure
// commands: the Paper, top-level layers, two nested folders with a mask, a
// clipped and a hidden layer, a few painted tiles; and the readings the
// tests compare (stack order, folders, selection, the encoded document).
//
//   index  name   folder          notes
//   0      Paper  -
//   1      A      -               a painted tile
//   2      B      Outer
//   3      C      Inner (Outer)   a mask
//   4      D      Inner (Outer)   hidden, a painted tile
//   5      E      Outer           clipped
//   6      G      -

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/app_test_document.h"
#include "app/cmd_services.h"
#include "app/cmd_undo.h"
#include "document/edit_history.h"
#include "document/format/model_encoder.h"
#include "document/format/record_codec.h"
#include "document/tile_grid.h"
#include "gpu/gpu_test_support.h"

namespace tamsel::app::structure_tests {

namespace sdm = tamsel::document;

inline constexpr std::uint32_t kStructureSide = 300;  // 2 x 2 tiles

// Records the prologue's hooks and lets a test set the selection gesture.
class StructureTestServices : public CommandServices {
 public:
  bool selection_gesture = false;
  std::vector<std::string> calls;
  bool selection_gesture_active(const AppState&) const override { return selection_gesture; }
  void leave_vector_mask_edit(AppState&) override { calls.push_back("leave_vector_mask_edit"); }
  void commit_pending_edits(AppState&) override { calls.push_back("commit_pending_edits"); }
  void sync_rulers_to_active_layer(AppState&) override { calls.push_back("sync_rulers"); }
  void hand_ruler_to_layer(AppState&, std::uint64_t id) override {
    calls.push_back("hand_ruler_to_layer " + std::to_string(id));
  }
};

class StructureDocTest : public ::tamsel::gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    make_app();
  }
  // A fresh state with the document above on the test's device.
  void make_app() {
    app.reset();
    app = std::make_unique<AppState>();
    attach_test_gpu_canvas(*app, instance_, adapter_, device_, queue_, kStructureSide, kStructureSide);
    open_test_document(*app, store(), kStructureSide, kStructureSide, sdm::LinearRgba{1, 1, 1, 1});
    services = std::make_shared<StructureTestServices>();
    app->command_services = services;
    build_nested_layers();
  }
  void TearDown() override {
    app.reset();
    GpuTest::TearDown();
  }

  render::GpuTileDevice& store() { return *app->canvas.tile_store.device; }
  sdm::Document& doc() { return *app->documents.document; }

  std::uint64_t add_folder(const std::string& name, std::optional<std::uint64_t> parent) {
    const std::uint64_t id = sdm::create_folder(doc());
    sdm::Folder* f = sdm::find_folder(doc(), id);
    f->name = name;
    f->parent = parent;
    return id;
  }
  void add_layer(const std::string& name, std::optional<std::uint64_t> folder, bool painted = false) {
    sdm::Layer l = sdm::new_raster_layer(doc().next_layer_id++, name, doc().grid_tile_count, doc().grid_columns);
    l.folder = folder;
    if (painted) {
      std::vector<std::uint8_t> rgba(sdm::kTileBytes, 0);
      for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = std::uint8_t(doc().layers.size() * 40), rgba[i + 1] = std::uint8_t(i / 1024), rgba[i + 3] = 255;
      }
      (void)sdm::put_grid_tile(l.pixels, doc().layers.size() % 4, store().new_tile_from_raw(rgba));
    }
    doc().layers.push_back(std::move(l));
  }
  void build_nested_layers() {
    outer = add_folder("Outer", std::nullopt);
    inner = add_folder("Inner", outer);
    add_layer("A", std::nullopt, true);
    add_layer("B", outer);
    add_layer("C", inner);
    doc().layers.back().mask = sdm::LayerMask{sdm::TileSlots(doc().grid_tile_count), true};
    add_layer("D", inner, true);
    doc().layers.back().visible = false;
    add_layer("E", outer);
    doc().layers.back().clipped = true;
    add_layer("G", std::nullopt);
    select(1);
    app->documents.history = {};
  }
  void select(std::size_t index) {
    doc().active_layer = index;
    doc().selected_layers = {index};
  }
  std::size_t index_of(const std::string& name) {
    for (std::size_t i = 0; i < doc().layers.size(); ++i)
      if (doc().layers[i].name == name) return i;
    ADD_FAILURE() << "no layer " << name;
    return 0;
  }

  // "name" or "name/folder" for each layer, bottom first.
  std::string stack() {
    std::string out;
    for (const sdm::Layer& l : doc().layers) {
      if (!out.empty()) out += ' ';
      out += l.name;
      if (l.folder) {
        const sdm::Folder* f = sdm::find_folder(doc(), *l.folder);
        out += '/' + (f ? f->name : std::string("?"));
      }
    }
    return out;
  }
  // "name<parent" for each folder, in list order.
  std::string folders() {
    std::string out;
    for (const sdm::Folder& f : doc().folders) {
      if (!out.empty()) out += ' ';
      out += f.name;
      if (f.parent) {
        const sdm::Folder* p = sdm::find_folder(doc(), *f.parent);
        out += '<' + (p ? p->name : std::string("?"));
      }
    }
    return out;
  }
  std::string active() { return doc().layers.at(doc().active_layer).name; }

  // The stored record of the document alone (no history), as bytes.
  std::vector<std::uint8_t> encoded() {
    format::ModelEncodeInput input;
    input.width = kStructureSide;
    input.height = kStructureSide;
    const sdm::EditHistory none;
    auto record = format::encode_document_model(store(), doc(), none, input);
    EXPECT_TRUE(record.ok()) << record.error().message;
    if (!record.ok()) return {};
    return format::encode_to_bytes(*record);
  }
  void undo() { step_test_history(*app, true); }
  void redo() { step_test_history(*app, false); }

  std::unique_ptr<AppState> app;
  std::shared_ptr<StructureTestServices> services;
  std::uint64_t outer = 0, inner = 0;
};

}  // namespace tamsel::app::structure_tests
