// Undo of everything returns the start state and redo of everything the end
// state, for every history entry kind, with the byte totals checked after each
// step.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "document/history_recorders.h"
#include "document/layer_structure.h"
#include "document/undo_steps.h"

namespace tamsel::document {
namespace {

// Cel keys of the fake animation store: (layer id, frame).
class FakeCelKeys final : public CelKeyStore {
 public:
  std::set<std::pair<uint64_t, uint32_t>> keys;
  bool drop_redundant_cel_keys(AnimationTimeline&, const Layer& l, uint32_t frame, bool) override {
    return keys.erase({l.id, frame}) > 0;
  }
  std::optional<bool> store_cel_key_at_frame(AnimationTimeline&, const Layer& l, uint32_t frame,
                                             TileDevice&) override {
    if (!keys.insert({l.id, frame}).second) return std::nullopt;
    return false;
  }
};

struct RoundTripWorld {
  CpuTileDevice dev;
  Document doc;
  EditHistory h;
  AnimationTimeline timeline;
  SelectionMask selection;
  std::vector<ComicPanel> panels;
  CanvasRecord canvas{512, 512, 72};
  FakeCelKeys cels;

  RoundTripWorld() : doc(std::move(create_document_with_paper(dev, 512, 512, LinearRgba{1, 1, 1, 1}).value())) {
    h.ruler_handover = RulerSnapshot{};
    h.ruler_handover->parts.guides.push_back({0, {}});  // the paper layer's ruler record
    selection.width = 16;
    selection.mask.assign(256, 0);
  }
  StepServices services() { return {timeline, selection, panels, dev, canvas, &cels}; }
  void install(const StepOutcome& o) {
    if (o.view) canvas = {o.view->width, o.view->height, o.view->dpi};
  }
  bool undo() {
    auto o = undo_step(h, doc, services(), {});
    if (o) install(*o);
    return o.has_value();
  }
  bool redo() {
    auto o = redo_step(h, doc, services(), {});
    if (o) install(*o);
    return o.has_value();
  }
  Layer& layer(uint64_t id) { return *find_layer(doc, id); }
  void paint(uint64_t id, uint64_t slot, uint8_t value) {
    auto t = layer_tile_for_write(doc, dev, *layer_index_of(doc, id), slot);
    (*t)->write_rgba(std::vector<uint8_t>(kTileBytes, value));
  }
};

std::size_t tile_hash(const TileRef& t) {
  if (!t) return 0;
  const auto px = t->rgba();
  return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(px.data()), px.size())) | 1;
}

void slots_print(std::ostream& o, const TileSlots& s) {
  for (const auto& t : s) o << tile_hash(t) << ',';
}

// Everything the history restores; counters that only grow, the selection
// handover and the active/selected indices are left out.
std::string fingerprint(RoundTripWorld& w) {
  std::ostringstream o;
  const Document& d = w.doc;
  o << "grid " << d.grid_tile_count << '/' << d.grid_columns << " canvas " << w.canvas.width << 'x'
    << w.canvas.height << '@' << w.canvas.dpi << '\n';
  for (const Layer& l : d.layers) {
    o << "L" << l.id << ' ' << l.name << " f" << (l.folder ? int64_t(*l.folder) : -1) << " op" << l.opacity << " v"
      << l.visible << " c" << l.clipped << " b" << int(l.blend_mode) << " occ" << l.pixels.occupancy.count << " px:";
    slots_print(o, l.pixels.slots);
    if (l.mask) {
      o << " mask" << l.mask->enabled << ':';
      slots_print(o, l.mask->slots);
    }
    if (l.painted_mask) {
      o << " painted:";
      slots_print(o, l.painted_mask->slots);
    }
    if (l.vector_mask) o << " vm" << l.vector_mask->points.size();
    if (l.text) o << " text" << l.text->family;
    if (l.vector_content) {
      o << " vc";
      for (const auto& n : l.vector_content->roots) o << n->id << ',';
    }
    if (l.vector_strokes) {
      o << " st";
      for (const auto& s : l.vector_strokes->strokes) o << s->id << ',';
      o << '#' << l.vector_strokes->ids.size();
    }
    if (l.clone_link) o << " clone" << l.clone_link->source_id << ',' << l.clone_link->dx;
    if (l.effects) o << " fx" << effect_slot_count(l.effects->effects);
    if (l.fill) {
      const auto* solid = std::get_if<SolidFillSettings>(&l.fill->kind);
      o << " fill" << (solid ? int(solid->color.r) : -1);
    }
    if (l.adjustment) o << " adj" << int(l.adjustment->params.kind()) << (l.adjustment->params == default_adjustment_params(l.adjustment->params.kind()));
    if (l.embedded_file) o << " emb" << l.embedded_file->file_name;
    if (l.retained_transform) o << " rt" << l.retained_transform->source_pixels.size();
    if (l.colorize) o << " clz" << l.colorize->hints.size();
    o << '\n';
  }
  for (const Folder& f : d.folders)
    o << "F" << f.id << ' ' << f.name << " p" << (f.parent ? int64_t(*f.parent) : -1) << " op" << f.opacity << '\n';
  std::map<uint64_t, const FolderMask*> masks;
  for (const auto& [id, m] : d.folder_masks) masks[id] = &m;
  for (const auto& [id, m] : masks) {
    o << "FM" << id << ' ' << m->enabled << ':';
    slots_print(o, m->slots);
    o << '\n';
  }
  o << "next folder " << d.next_folder_id << '\n';
  for (const auto& c : d.selection_channels) o << "CH" << c.id << ' ' << c.name << ' ' << c.mask.size() << '\n';
  for (const auto& g : d.shared_gradients) o << "G" << g.id << g.name << ' ';
  for (const auto& s : d.symbol_definitions) o << "S" << s.id << ' ';
  o << "art" << d.deliverables.artboards.size() << " paper" << (d.paper_color ? int(d.paper_color->r) : -1) << '\n';
  o << "sel";
  for (uint8_t b : w.selection.mask) o << int(b);
  o << " panels" << w.panels.size() << " tl" << w.timeline.frame_count << " ruler";
  for (const auto& g : w.h.ruler_handover->parts.guides) o << g.layer_id << ',';
  o << " cels" << w.cels.keys.size() << '\n';
  return o.str();
}

void collect_kinds(const HistoryEntry& e, std::set<int>& kinds) {
  kinds.insert(int(e.kind()));
  if (const auto* g = e.as<entry::Group>())
    for (const auto& m : g->members) collect_kinds(m, kinds);
}

uint64_t history_bytes(const std::vector<HistoryEntry>& s) {
  uint64_t n = 0;
  for (const auto& e : s) n += history_entry_size_bytes(e);
  return n;
}

// One edit per entry kind: each records its entry, then changes the document.
void build_content(RoundTripWorld& w) {
  Document& d = w.doc;
  auto add = [&](const char* name) {
    const std::size_t i = insert_new_raster_layer(d, d.layers.size());
    d.layers[i].name = name;
    return d.layers[i].id;
  };
  const uint64_t a = add("A"), b = add("B"), v = add("V"), j = add("J"), c = add("C");
  w.paint(a, 0, 10);
  Layer& lb = w.layer(b);
  lb.mask = LayerMask{TileSlots(d.grid_tile_count), true};
  lb.embedded_file = std::make_unique<EmbeddedFile>(EmbeddedFile{"one.png", {1, 2, 3}});
  Layer& lv = w.layer(v);
  lv.vector_content = VectorContent{{std::make_shared<VectorNode>(VectorNode{7, Affine2D{}, {}, 10})}, 1, false};
  auto s1 = std::make_shared<VectorStroke>(VectorStroke{1, {{0, 0}, {5, 5}}, {0, 0, 5, 5}});
  lv.vector_strokes = VectorStrokes{{s1}, {1}};
  lv.mask = LayerMask{TileSlots(d.grid_tile_count), true};
  lv.vector_mask = VectorMaskData{{VectorMaskPoint{}}, 0};
  Layer& lj = w.layer(j);
  AdjustmentParams p = default_adjustment_params(AdjustmentKind::Levels);
  lj.adjustment = std::make_unique<AdjustmentState>(AdjustmentState{compile_adjustment(p), p});
  w.layer(c).colorize = std::make_unique<ColorizeSettings>();
  create_folder(d);
  d.selection_channels.push_back(SelectionChannel{"Other", std::vector<uint8_t>(16, 9), 1, 4, 4});
  d.next_selection_channel_id = 2;
}

std::vector<std::function<void(RoundTripWorld&)>> edits() {
  return {
      // RulerState
      [](RoundTripWorld& w) {
        push_history_entry(w.h, HistoryEntry(entry::RulerState{w.h.ruler_handover->parts}));
        w.h.ruler_handover->parts.guides.push_back({1, {}});
      },
      // LayerTiles (one slot present, one empty)
      [](RoundTripWorld& w) {
        ASSERT_TRUE(record_layer_tiles(w.h, w.dev, w.layer(1), std::vector<uint64_t>{0, 3}, std::nullopt));
        w.paint(1, 0, 20);
        w.paint(1, 3, 30);
      },
      // EmbeddedContents
      [](RoundTripWorld& w) {
        ASSERT_TRUE(record_embedded_contents(w.h, w.dev, w.layer(2), std::vector<uint64_t>{1}, 4u));
        w.paint(2, 1, 40);
        w.layer(2).embedded_file->file_name = "two.png";
      },
      // LayerInserted
      [](RoundTripWorld& w) {
        const std::size_t i = insert_new_raster_layer(w.doc, 2);
        push_history_entry(w.h, HistoryEntry(entry::LayerInserted{i}));
      },
      // LayerRemoved
      [](RoundTripWorld& w) {
        const std::size_t i = *layer_index_of(w.doc, 1);
        auto removed = remove_layer_at(w.doc, i);
        push_history_entry(w.h, HistoryEntry(entry::LayerRemoved{std::move(*removed), i}));
      },
      // MaskTiles
      [](RoundTripWorld& w) {
        ASSERT_TRUE(record_mask_tiles_history(w.h, w.dev, w.layer(2), std::vector<uint64_t>{0}));
        auto t = w.dev.new_tile_from_raw(std::vector<uint8_t>(kTileBytes, 77));
        w.layer(2).mask->slots[0] = t;
      },
      // MaskAdded
      [](RoundTripWorld& w) {
        w.layer(4).mask = LayerMask{TileSlots(w.doc.grid_tile_count), true};
        w.layer(4).mask->slots[2] = w.dev.new_tile_from_raw(std::vector<uint8_t>(kTileBytes, 5));
        push_history_entry(w.h, HistoryEntry(entry::MaskAdded{4}));
      },
      // FolderMaskAdded
      [](RoundTripWorld& w) {
        FolderMask m{TileSlots(w.doc.grid_tile_count), true};
        m.slots[1] = w.dev.new_tile_from_raw(std::vector<uint8_t>(kTileBytes, 99));
        set_folder_mask(w.doc, 0, std::move(m));
        push_history_entry(w.h, HistoryEntry(entry::FolderMaskAdded{0}));
      },
      // FolderMaskToggled
      [](RoundTripWorld& w) {
        push_history_entry(w.h, HistoryEntry(entry::FolderMaskToggled{0, true}));
        w.doc.folder_masks.at(0).enabled = false;
      },
      // FolderMaskTiles (folder mask removal)
      [](RoundTripWorld& w) {
        auto snap = snapshot_all_tiles(w.dev, w.doc.folder_masks.at(0).slots);
        push_history_entry(w.h, HistoryEntry(entry::FolderMaskTiles{0, std::move(*snap), false}));
        set_folder_mask(w.doc, 0, std::nullopt);
      },
      // Artboards
      [](RoundTripWorld& w) {
        record_artboard_edit(w.h, w.doc.deliverables, std::nullopt);
        w.doc.deliverables.artboards.push_back({1, "Board", {0, 0, 10, 10}});
      },
      // PaperSettings
      [](RoundTripWorld& w) {
        push_history_entry(w.h, HistoryEntry(entry::PaperSettings{w.doc.paper_color}));
        w.doc.paper_color = PaperColor{200, 190, 180};
      },
      // SharedGradients
      [](RoundTripWorld& w) {
        push_history_entry(w.h, HistoryEntry(entry::SharedGradients{w.doc.shared_gradients}));
        w.doc.shared_gradients.push_back({1, "Dusk"});
      },
      // Symbols
      [](RoundTripWorld& w) {
        push_history_entry(w.h, HistoryEntry(entry::Symbols{w.doc.symbol_definitions}));
        w.doc.symbol_definitions.push_back({3, {}});
      },
      // MaskRemoved (delete the mask of layer 2)
      [](RoundTripWorld& w) {
        Layer& l = w.layer(2);
        auto snap = snapshot_all_tiles(w.dev, l.mask->slots);
        push_history_entry(w.h, HistoryEntry(entry::MaskRemoved{2, l.vector_mask, std::move(*snap), std::nullopt, l.mask->enabled}));
        l.mask.reset();
      },
      // Selection, patch form
      [](RoundTripWorld& w) {
        push_history_entry(w.h, HistoryEntry(entry::Selection{SelectionPatch{2, 3, 4, 3, {0, 0, 0}}}));
        for (int x = 2; x <= 4; ++x) w.selection.mask[3 * 16 + x] = 255;
      },
      // Selection, whole-mask form
      [](RoundTripWorld& w) {
        push_history_entry(w.h, HistoryEntry(entry::Selection{SelectionWholeMask{pack_bytes_rle(w.selection.mask), 256}}));
        std::fill(w.selection.mask.begin(), w.selection.mask.end(), 128);
      },
      // LayerAttributes
      [](RoundTripWorld& w) {
        push_history_entry(w.h, HistoryEntry(entry::LayerAttributes{2, capture_layer_attributes(w.layer(2))}));
        w.layer(2).name = "Renamed";
        w.layer(2).opacity = 0.5f;
      },
      // AdjustmentSettings
      [](RoundTripWorld& w) {
        Layer& l = w.layer(4);
        push_history_entry(w.h, HistoryEntry(entry::AdjustmentSettings{4, l.adjustment->params}));
        AdjustmentParams p = l.adjustment->params;
        std::get<LevelsParams>(p.payload).gamma = 2.0f;
        l.adjustment = std::make_unique<AdjustmentState>(AdjustmentState{compile_adjustment(p), p});
      },
      // Group of two edits
      [](RoundTripWorld& w) {
        begin_history_group(w.h);
        push_history_entry(w.h, HistoryEntry(entry::CloneLink{5, w.layer(5).clone_link}));
        w.layer(5).clone_link = CloneSource{1, 3, 4};
        push_history_entry(w.h, HistoryEntry(entry::RetainedTransform{5, w.layer(5).retained_transform}));
        w.layer(5).retained_transform = std::make_shared<RetainedTransform>(RetainedTransform{{1, 2, 3}, {}, {}, {}, 0});
        end_history_group(w.h);
      },
      // CanvasSnapshot (canvas resize to 768 x 512)
      [](RoundTripWorld& w) {
        std::vector<Layer> copy;
        for (const Layer& l : w.doc.layers) copy.push_back(l.clone());
        record_canvas_snapshot(w.h, w.canvas, {}, std::move(copy), w.doc.active_layer, w.doc.selection_channels,
                               w.doc.folder_masks, w.timeline);
        std::vector<Layer> bigger;
        for (const Layer& l : w.doc.layers) {
          Layer n = l.clone();
          n.pixels.slots.resize(6);
          if (n.mask) n.mask->slots.resize(6);
          bigger.push_back(std::move(n));
        }
        replace_layer_list(w.doc, std::move(bigger), 768, 512, w.doc.active_layer);
        w.canvas = {768, 512, w.canvas.dpi};
      },
      // CanvasDpi
      [](RoundTripWorld& w) {
        push_history_entry(w.h, HistoryEntry(entry::CanvasDpi{w.canvas.dpi}));
        w.canvas.dpi = 300;
      },
      // LayerStack (group two layers into a folder)
      [](RoundTripWorld& w) {
        auto snap = capture_layer_structure(w.doc, w.dev, false);
        ASSERT_TRUE(snap);
        push_history_entry(w.h, HistoryEntry(entry::LayerStack{std::move(*snap)}));
        w.doc.selected_layers = {1, 2};
        ASSERT_TRUE(group_selected_layers(w.doc).first);
      },
      // FolderAttributes
      [](RoundTripWorld& w) {
        const Folder& f = w.doc.folders[0];
        push_history_entry(w.h, HistoryEntry(entry::FolderAttributes{f.id, f.name, f.opacity, f.visible, f.blend_mode}));
        set_folder_attributes(w.doc, f.id, "Inks", 0.25f, true, BlendMode::multiply);
      },
      // StrokeList
      [](RoundTripWorld& w) {
        auto& st = *w.layer(3).vector_strokes;
        push_history_entry(w.h, HistoryEntry(entry::StrokeList{3, st.strokes}));
        st.strokes.push_back(std::make_shared<VectorStroke>(VectorStroke{2, {}, {1, 1, 9, 9}}));
      },
      // LayerStrokes
      [](RoundTripWorld& w) {
        push_history_entry(w.h, HistoryEntry(entry::LayerStrokes{3, w.layer(3).vector_strokes}));
        w.layer(3).vector_strokes->ids.insert(2);
      },
      // LayerObjects
      [](RoundTripWorld& w) { ASSERT_TRUE(detach_vector_content_with_undo(w.doc, w.h, 3)); },
      // FillAndAdjustment
      [](RoundTripWorld& w) {
        Layer& l = w.layer(5);
        push_history_entry(w.h, HistoryEntry(entry::FillAndAdjustment{5, nullptr, nullptr}));
        l.fill = std::make_unique<FillLayerSettings>(FillLayerSettings{SolidFillSettings{{9, 9, 9, 255}}});
      },
      // CloneLink (coalesced into one entry)
      [](RoundTripWorld& w) {
        record_clone_link_change(w.h, 5, w.layer(5).clone_link);
        w.layer(5).clone_link->dx = 10;
        record_clone_link_change(w.h, 5, w.layer(5).clone_link);
        w.layer(5).clone_link->dx = 20;
      },
      // ColorizeHints
      [](RoundTripWorld& w) {
        Layer& l = w.layer(5);
        push_history_entry(w.h, HistoryEntry(entry::ColorizeHints{5, std::make_unique<ColorizeSettings>(*l.colorize)}));
        l.colorize->hints.push_back({{{1, 1}}, {1, 2, 3, 255}, 4});
      },
      // VectorObjects (after giving layer 3 new, empty content)
      [](RoundTripWorld& w) {
        Layer& l = w.layer(3);
        l.vector_content = VectorContent{};
        push_history_entry(w.h, HistoryEntry(entry::LayerObjects{3, std::nullopt}));
        record_vector_objects_edit(w.h, 3, l.vector_content->roots, ObjectSelection{{7}});
        l.vector_content->roots.push_back(std::make_shared<VectorNode>(VectorNode{9, std::nullopt, {}, 0}));
      },
      // VectorMask
      [](RoundTripWorld& w) {
        Layer& l = w.layer(3);
        auto snap = snapshot_all_tiles(w.dev, l.mask->slots);
        push_history_entry(w.h, HistoryEntry(entry::VectorMask{3, l.vector_mask, std::move(*snap), l.mask->enabled}));
        l.vector_mask->points.push_back({});
        l.mask->slots[0] = w.dev.new_tile_from_raw(std::vector<uint8_t>(kTileBytes, 3));
      },
      // Panels
      [](RoundTripWorld& w) {
        push_history_entry(w.h, HistoryEntry(entry::Panels{w.panels}));
        w.panels.push_back({});
      },
      // Timeline
      [](RoundTripWorld& w) {
        push_history_entry(w.h, HistoryEntry(entry::Timeline{std::make_unique<AnimationTimeline>(w.timeline)}));
        w.timeline.frame_count = 12;
      },
      // CelFrame (a key stored when frames change; undo removes it)
      [](RoundTripWorld& w) {
        w.cels.keys.insert({2, 5});
        push_history_entry(w.h, HistoryEntry(entry::CelFrame{2, 5, true, false}));
      },
      // SelectionChannels: save a channel, then delete another
      [](RoundTripWorld& w) {
        SelectionChannel ch{"Saved", std::vector<uint8_t>(16, 200), w.doc.next_selection_channel_id++, 4, 4};
        push_history_entry(w.h, HistoryEntry(entry::SelectionChannels{ch.id, 0, std::nullopt}));
        w.doc.selection_channels.push_back(std::move(ch));
      },
      [](RoundTripWorld& w) {
        auto taken = take_selection_channel_by_id(w.doc, 1);
        ASSERT_TRUE(taken);
        PackedSelectionChannel packed{taken->second.name, pack_bytes_rle(taken->second.mask), 4, 4};
        push_history_entry(w.h, HistoryEntry(entry::SelectionChannels{1, taken->first, std::move(packed)}));
      },
  };
}

TEST(UndoRoundTrip, EveryKindUndoesToStartAndRedoesToEnd) {
  RoundTripWorld w;
  build_content(w);
  const auto steps = edits();
  std::vector<std::string> states{fingerprint(w)};
  for (const auto& edit : steps) {
    edit(w);
    ASSERT_FALSE(HasFatalFailure());
    states.push_back(fingerprint(w));
  }
  std::set<int> kinds;
  for (const auto& e : w.h.undo) collect_kinds(e, kinds);
  EXPECT_EQ(kinds.size(), std::size_t(kHistoryKindCount)) << "every entry kind is exercised";
  const std::size_t n = w.h.undo.size();

  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t before = w.h.undo.size();
    const int kind = w.h.undo.empty() ? -1 : int(w.h.undo.back().kind());
    ASSERT_TRUE(w.undo()) << "undo " << k << " kind " << kind;
    ASSERT_EQ(w.h.undo.size(), before - 1) << "kind " << kind;
    EXPECT_EQ(w.h.undo_bytes, history_bytes(w.h.undo));
    EXPECT_EQ(w.h.redo_bytes, history_bytes(w.h.redo));
  }
  EXPECT_FALSE(w.undo());
  EXPECT_EQ(fingerprint(w), states.front()) << "undo of everything returns the start state";
  for (std::size_t k = 0; k < n; ++k) {
    ASSERT_TRUE(w.redo()) << "redo " << k;
    EXPECT_EQ(w.h.undo_bytes, history_bytes(w.h.undo));
    EXPECT_EQ(w.h.redo_bytes, history_bytes(w.h.redo));
  }
  EXPECT_EQ(fingerprint(w), states.back()) << "redo of everything returns the end state";
}

}  // namespace
}  // namespace tamsel::document
