#pragma once
// A document record with every field filled, for round trips and oracles.

#include "document/format/doc_records.h"

namespace tamsel::format::test {

inline DocFile rich_document() {
  DocFile d;
  d.width = 300;
  d.height = 200;
  d.dpi = 144;
  d.active_layer = 1;
  LayerData l;
  l.id = 1;
  l.name = "Background";
  l.tiles = {Bytes{1, 0, 0, 1, 0, 0xff, 0xff, 0xff, 0xff}, std::nullopt};
  d.layers.push_back(l);
  l.id = 2;
  l.name = "Ink ✒";
  l.blend_mode = 26;
  l.opacity = 0.25f;
  l.visible = false;
  d.layers.push_back(l);
  d.history.undo_edits.push_back(TilesChanged{1, {{1, Bytes{9}}, {0, std::nullopt}}});
  d.history.redo_edits.push_back(LayerRemoved{3, l});
  d.groups.push_back({10, "Folder", 0, 1, true, {1, 2}});
  d.numbered_blobs.push_back({1, 2, 3, Bytes{4}});
  TextLayerEntry t;
  t.layer_id = 2;
  t.text_layer.text = "Hello\nworld";
  t.text_layer.family = "DejaVu Sans";
  t.text_layer.align.value = 3;
  t.text_layer.box_width = 120.5f;
  t.text_layer.outline = TextOutline{{1, 2, 3}, 2};
  d.text_layers.push_back(t);
  d.masks.push_back({2, false, {std::nullopt, Bytes{0, 1}}});
  VStrokeData s;
  s.points.push_back({1, 2, 0.5f, 1, 0, {3, 4}, 0.1f});
  s.keeps_end = true;
  d.vector_strokes.push_back({2, 5, {s}});
  BrushData b;
  b.name = "Round";
  b.folder = "Basic";
  b.tip = TipData{2, 1, Bytes{0, 255}};
  b.size_dynamics.curve = std::vector<std::pair<float, float>>{{0, 0}, {1, 1}};
  b.dual_tip = GrainData{};
  d.brushes.push_back(b);
  d.doc_state = {7, 8};
  ObjectWire o;
  o.id = 4;
  o.subpaths.push_back({{AnchorWire{{1, 2}, {3, 4}, {5, 6}, 1}}, true});
  FillWire fill;
  fill.paint = SolidPaint{{1, 2, 3, 4}, 9, 0.5f};
  StrokeWire stroke;
  stroke.paint = GradientPaint{ToolGradient{{{0.5f, {1, 2, 3}, 4, true}}, {2}, true, false}, 1, {}, {}};
  stroke.dash = {1, 2};
  stroke.width_profile = std::vector<F2>{{0, 1}};
  stroke.end_arrow = 3;
  o.appearance.rows = {fill, stroke};
  o.live = LiveStar{5, 10, 4, 0};
  ShadowGroup g;
  g.id = 3;
  g.name = "Group";
  g.children.push_back(Shadow{o});
  d.vector_layers.push_back({2, 6, {Shadow{g}, Shadow{o}}});
  d.corners.push_back({4, 0, 0, 2.5f});
  d.clips = {3};
  d.locked_layers = {1};
  d.reference_layers = {2};
  d.vector_handles.push_back({1, 2, 3, {4, 5}, {6, 7}});
  d.timeline = TimelineData{12, 24, 1, 3, OnionData{true, 2, 2, 0.5f, {1, 0, 0}, {0, 1, 0}}};
  d.exposures.push_back({1, 0, 100});
  d.cels.push_back({100, {std::nullopt, Bytes{1}}});
  d.play_range = std::pair<uint32_t, uint32_t>{1, 5};
  d.tags.push_back({2, 1});
  d.panels.push_back({{0, 0, 100, 100}, 0, 2, {0, 0, 0, 255}, Rgba8{255, 255, 255, 255}});
  d.rulers.push_back({1, 2, {0, 0}, {10, 10}, true, true});
  d.guides.push_back({true, 12.5f, false});
  d.camera_keys.push_back({0, {0.5f, 0.5f}, 1, 0, 2});
  d.layer_key_tracks.push_back({1, {0.5f, 0.5f}, {{0, {0, 0}, 1, 0, 1, 1}}});
  d.alpha_locked_layers = {1};
  d.clipped_layers = {2};
  d.layer_color_labels = {{1, 3}};
  d.group_color_labels = {{10, 9}};
  d.group_parents = {{10, 11}};
  d.fill_layers.push_back({5, GradientFill{{0, 0}, {1, 1}, {}, {4}, true}});
  d.fill_layers.push_back({6, PatternFillData{"a", "b", 1, 1, Bytes{1, 2, 3, 4}, 100, 0, 0}});
  AdjustmentLayerEntry adj;
  adj.layer_id = 7;
  adj.params.emplace<9>(AdjThreeF32{{1, 2, 3}});  // a kind that shares its layout with kind 8
  d.adjustments.push_back(adj);
  ColorLookupWire lut;
  lut.name.value = "Warm";
  lut.cube.value = Bytes{'L', 'U', 'T'};
  lut.profile = Capped<ColorLookupData>{Bytes{1}};
  lut.table_order.value = 1;
  adj.params = lut;
  d.adjustments.push_back(adj);
  d.named_blobs.push_back({1, "blob", 2, 3, Bytes{5}});
  ReferenceBoardData board;
  board.images.items.push_back({1, 1, 1, Bytes{0x89}, {0, 0}, 1, true, false});
  d.reference_boards.items.push_back(board);
  return d;
}

}  // namespace tamsel::format::test
