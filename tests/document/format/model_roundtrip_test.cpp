// The document model to its stored record and back: a raster document with
// nested folders, masks, run-length and raw tiles and an undo history comes
// back identical, and encoding it again gives the same bytes; plus the
// encoder's own rules (saved history window, unique ids, nesting limit).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <set>

#include "document/format/history_records.h"
#include "document/format/layer_records.h"
#include "document/format/model_decoder.h"
#include "document/format/model_encoder.h"
#include "document/format/model_encoder_lists.h"
#include "document/format/native_container.h"
#include "document/format/native_reader.h"
#include "document/format/raw_stream_writer.h"
#include "document/format/version_select.h"
#include "document/format/zip_container.h"

namespace tamsel::format {
namespace {

namespace dm = tamsel::document;

constexpr uint32_t kWidth = 600;  // 3 x 2 slots
constexpr uint32_t kHeight = 300;
constexpr uint64_t kRoundTripSlots = 6;
constexpr uint64_t kColumns = 3;

dm::TileRef noise_tile(dm::TileDevice& tiles, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> rgba(dm::kTileBytes);
  for (auto& b : rgba) b = static_cast<uint8_t>(rng());
  return tiles.new_tile_from_raw(rgba);  // noise packs to the raw form
}

dm::TileRef solid_tile(dm::TileDevice& tiles, double r) {
  return tiles.solid_color_tile({r, 0.5, 0.25, 1.0});  // packs to one run
}

dm::Layer raster_layer(uint64_t id, std::string name) {
  return dm::new_raster_layer(id, std::move(name), kRoundTripSlots, kColumns);
}

void put(dm::Layer& l, uint64_t slot, dm::TileRef t) {
  dm::put_grid_tile(l.pixels, slot, std::move(t));
}

dm::TileSnapshotItem snap(uint64_t slot, const dm::TileRef& t) {
  return {slot, t ? t->packed() : nullptr};
}

struct Sample {
  dm::CpuTileDevice tiles;
  dm::Document doc;
  dm::EditHistory history;
};

// Layers bottom to top: Paper (top level), Ink in Inner, Top in Outer;
// Inner sits inside Outer. A removed layer in Inner lives on in the history.
std::unique_ptr<Sample> make_sample() {
  auto s = std::make_unique<Sample>();
  auto& tiles = s->tiles;
  dm::Document& doc = s->doc;

  dm::Layer paper = raster_layer(1, "Paper");
  for (uint64_t i = 0; i < kRoundTripSlots; ++i) put(paper, i, solid_tile(tiles, 1.0));
  paper.locked = true;

  dm::Layer ink = raster_layer(2, "Ink");
  put(ink, 0, noise_tile(tiles, 7));
  put(ink, 4, solid_tile(tiles, 0.2));
  ink.folder = 20;
  ink.blend_mode = dm::BlendMode::multiply;
  ink.opacity = 0.625f;
  ink.color_label = 3;
  ink.alpha_locked = true;
  ink.mask = dm::LayerMask{dm::TileSlots(kRoundTripSlots), false};
  ink.mask->slots[2] = noise_tile(tiles, 8);

  dm::Layer top = raster_layer(3, "Top");
  put(top, 5, noise_tile(tiles, 9));
  top.folder = 10;
  top.blend_mode = dm::BlendMode::hard_mix_soft;  // stored code 29
  top.visible = false;
  top.clipped = true;
  top.reference = true;

  doc.layers.push_back(std::move(paper));
  doc.layers.push_back(std::move(ink));
  doc.layers.push_back(std::move(top));
  doc.active_layer = 1;
  doc.selected_layers = {1};
  doc.grid_tile_count = kRoundTripSlots;
  doc.grid_columns = kColumns;
  doc.next_layer_id = 8;
  doc.next_folder_id = 21;
  doc.folders.push_back(
      dm::Folder{10, "Outer", std::nullopt, 0.5f, true, dm::BlendMode::screen, uint8_t{2}, false});
  doc.folders.push_back(dm::Folder{20, "Inner", uint64_t{10}, 1.0f, false,
                                   dm::BlendMode::pass_through, std::nullopt, false});
  dm::FolderMask fmask{dm::TileSlots(kRoundTripSlots), true};
  fmask.slots[3] = solid_tile(tiles, 0.9);
  doc.folder_masks.emplace(10, std::move(fmask));
  doc.paper_color = dm::PaperColor{250, 240, 230};
  doc.selection_channels.push_back(
      dm::SelectionChannel{"Sky", std::vector<uint8_t>(12, 200), 4, 4, 3});

  dm::Layer gone = raster_layer(7, "Gone");
  put(gone, 1, noise_tile(tiles, 10));
  gone.folder = 20;
  gone.alpha_locked = true;
  gone.mask = dm::LayerMask{dm::TileSlots(kRoundTripSlots), true};
  gone.mask->slots[0] = solid_tile(tiles, 0.3);

  auto& h = s->history;
  h.undo.emplace_back(
      dm::entry::LayerTiles{2, std::nullopt, {snap(0, noise_tile(tiles, 11)), snap(5, nullptr)}});
  h.undo.emplace_back(dm::entry::LayerInserted{2});
  h.undo.emplace_back(dm::entry::LayerRemoved{std::move(gone), 2});
  h.redo.emplace_back(dm::entry::LayerTiles{1, std::nullopt, {snap(3, solid_tile(tiles, 0.1))}});
  dm::restore_history_totals(h);
  return s;
}

ModelEncodeInput canvas() {
  ModelEncodeInput in;
  in.width = kWidth;
  in.height = kHeight;
  in.dpi = 144.0f;
  return in;
}

// Field 10 and 15 values are not the model's: they come back with the load.
ModelEncodeInput sample_input() {
  ModelEncodeInput in = canvas();
  in.extra_records.push_back(NumberedBlobData{1, 2, 3, Bytes{4, 5}});
  in.doc_state = {6, 7};
  return in;
}

ModelEncodeInput input_after_load(const LoadedDocumentModel& loaded) {
  ModelEncodeInput in;
  in.width = loaded.canvas.width;
  in.height = loaded.canvas.height;
  in.dpi = loaded.canvas.dpi;
  in.extra_records = loaded.extra_records;
  in.doc_state = loaded.doc_state;
  return in;
}

Result<EncodedDocument> encode(Sample& s) {
  return encode_document_model(s.tiles, s.doc, s.history, sample_input());
}

std::vector<Bytes> slot_bytes(const dm::TileSlots& slots) {
  std::vector<Bytes> out;
  for (const auto& t : slots) out.push_back(t ? Bytes(*t->packed()) : Bytes{});
  return out;
}

void expect_same_layer(const dm::Layer& a, const dm::Layer& b) {
  SCOPED_TRACE(a.name);
  EXPECT_EQ(a.id, b.id);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.folder, b.folder);
  EXPECT_EQ(a.blend_mode, b.blend_mode);
  EXPECT_EQ(a.opacity, b.opacity);
  EXPECT_EQ(a.visible, b.visible);
  EXPECT_EQ(a.locked, b.locked);
  EXPECT_EQ(a.alpha_locked, b.alpha_locked);
  EXPECT_EQ(a.clipped, b.clipped);
  EXPECT_EQ(a.reference, b.reference);
  EXPECT_EQ(a.color_label, b.color_label);
  EXPECT_EQ(slot_bytes(a.pixels.slots), slot_bytes(b.pixels.slots));
  EXPECT_EQ(a.pixels.occupancy, b.pixels.occupancy);
  ASSERT_EQ(a.mask.has_value(), b.mask.has_value());
  if (a.mask) {
    EXPECT_EQ(a.mask->enabled, b.mask->enabled);
    EXPECT_EQ(slot_bytes(a.mask->slots), slot_bytes(b.mask->slots));
  }
  EXPECT_EQ(a.clone_link, b.clone_link);
  ASSERT_EQ(a.colorize != nullptr, b.colorize != nullptr);
  if (a.colorize) {
    EXPECT_EQ(*a.colorize, *b.colorize);
  }
  ASSERT_EQ(a.adjustment != nullptr, b.adjustment != nullptr);
  if (a.adjustment) {
    EXPECT_TRUE(a.adjustment->params == b.adjustment->params);
    EXPECT_EQ(a.adjustment->compiled.index(), b.adjustment->compiled.index());
  }
}

std::vector<std::pair<uint64_t, Bytes>> snapshot_bytes(const dm::TileSnapshotList& list) {
  std::vector<std::pair<uint64_t, Bytes>> out;
  for (const auto& i : list) out.emplace_back(i.slot, i.bytes ? Bytes(*i.bytes) : Bytes{});
  return out;
}

void expect_same_entries(const std::vector<dm::HistoryEntry>& a,
                         const std::vector<dm::HistoryEntry>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i].kind(), b[i].kind()) << i;
    if (const auto* t = a[i].as<dm::entry::LayerTiles>()) {
      const auto* u = b[i].as<dm::entry::LayerTiles>();
      EXPECT_EQ(t->layer_id, u->layer_id);
      EXPECT_EQ(snapshot_bytes(t->tiles), snapshot_bytes(u->tiles));
    } else if (const auto* ins = a[i].as<dm::entry::LayerInserted>()) {
      EXPECT_EQ(ins->index, b[i].as<dm::entry::LayerInserted>()->index);
    } else if (const auto* r = a[i].as<dm::entry::LayerRemoved>()) {
      const auto* q = b[i].as<dm::entry::LayerRemoved>();
      EXPECT_EQ(r->index, q->index);
      expect_same_layer(r->layer, q->layer);
    }
  }
}

void expect_same_document(const Sample& want, const LoadedDocumentModel& got) {
  const dm::Document& a = want.doc;
  const dm::Document& b = got.document;
  ASSERT_EQ(a.layers.size(), b.layers.size());
  for (size_t i = 0; i < a.layers.size(); ++i) expect_same_layer(a.layers[i], b.layers[i]);
  EXPECT_EQ(a.folders, b.folders);
  EXPECT_EQ(a.active_layer, b.active_layer);
  EXPECT_EQ(a.selected_layers, b.selected_layers);
  EXPECT_EQ(a.next_layer_id, b.next_layer_id);
  EXPECT_EQ(a.next_folder_id, b.next_folder_id);
  EXPECT_EQ(a.grid_tile_count, b.grid_tile_count);
  EXPECT_EQ(a.grid_columns, b.grid_columns);
  EXPECT_EQ(a.paper_color, b.paper_color);
  ASSERT_EQ(a.folder_masks.size(), b.folder_masks.size());
  for (const auto& [id, m] : a.folder_masks) {
    ASSERT_TRUE(b.folder_masks.contains(id));
    EXPECT_EQ(m.enabled, b.folder_masks.at(id).enabled);
    EXPECT_EQ(slot_bytes(m.slots), slot_bytes(b.folder_masks.at(id).slots));
  }
  ASSERT_EQ(a.selection_channels.size(), b.selection_channels.size());
  EXPECT_EQ(a.selection_channels[0].mask, b.selection_channels[0].mask);
  EXPECT_EQ(a.selection_channels[0].name, b.selection_channels[0].name);
  expect_same_entries(want.history.undo, got.history.undo);
  expect_same_entries(want.history.redo, got.history.redo);
  EXPECT_EQ(want.history.undo_bytes, got.history.undo_bytes);
  EXPECT_TRUE(got.notices.empty());
}

// The stored bytes decode into the sample's document, and that document
// encodes to the same bytes again.
void expect_bytes_round_trip(const Sample& want, const Bytes& first) {
  auto decoded = decode_slice<DocFileV70>(first);
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  dm::CpuTileDevice load_tiles;
  auto loaded = decode_document_model(load_tiles, std::move(*decoded), kCurrentFormatVersion);
  ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  expect_same_document(want, *loaded);

  auto again = encode_document_model(load_tiles, loaded->document, loaded->history,
                                     input_after_load(*loaded));
  ASSERT_TRUE(again.ok()) << again.error().message;
  EXPECT_EQ(encode_to_bytes(*again), first);
}

TEST(ModelRoundTrip, RasterDocumentComesBackIdenticalAndEncodesToTheSameBytes) {
  auto s = make_sample();
  auto rec = encode(*s);
  ASSERT_TRUE(rec.ok()) << rec.error().message;
  const Bytes first = encode_to_bytes(*rec);

  // What the record holds where a reader of the file format looks.
  EXPECT_EQ(rec->doc.format_version, 30u);
  EXPECT_EQ(rec->doc.layers[2].blend_mode, 29u);
  EXPECT_EQ(rec->doc.groups[1].blend_mode, 26u);  // folders keep Pass Through
  ASSERT_EQ(rec->doc.groups.size(), 2u);
  EXPECT_EQ(rec->doc.groups[1].member_layer_ids, (std::vector<uint64_t>{2, 7}));
  EXPECT_EQ(rec->doc.alpha_locked_layers, (std::vector<uint64_t>{2, 7}));
  EXPECT_EQ(rec->doc.masks.size(), 2u);
  EXPECT_EQ(rec->doc.layers[1].tiles[0]->at(0), dm::kPackMethodRaw);
  EXPECT_EQ(rec->doc.layers[1].tiles[4]->at(0), dm::kPackMethodRuns);

  expect_bytes_round_trip(*s, first);
}

TEST(ModelRoundTrip, ThroughTheContainerWriterAndReader) {
  auto s = make_sample();
  auto rec = encode(*s);
  ASSERT_TRUE(rec.ok()) << rec.error().message;
  const Bytes first = encode_to_bytes(*rec);

  auto zip = write_native_container(*rec, std::nullopt);
  ASSERT_TRUE(zip.ok()) << zip.error().message;
  auto stream = read_native_container_stream(*zip);
  ASSERT_TRUE(stream.ok()) << stream.error().message;
  EXPECT_TRUE(stream->warnings.empty());
  ASSERT_GT(stream->raw_stream.size(), kStreamMarker.size());
  auto decoded = decode_slice<DocFileV70>(
      std::span<const uint8_t>(stream->raw_stream).subspan(kStreamMarker.size()));
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  EXPECT_EQ(decoded->doc.format_version, kCurrentFormatVersion);

  dm::CpuTileDevice load_tiles;
  auto loaded = decode_document_model(load_tiles, std::move(*decoded), kCurrentFormatVersion);
  ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  expect_same_document(*s, *loaded);

  auto again = encode_document_model(load_tiles, loaded->document, loaded->history,
                                     input_after_load(*loaded));
  ASSERT_TRUE(again.ok()) << again.error().message;
  EXPECT_EQ(encode_to_bytes(*again), first);
  auto zip_again = write_native_container(*again, std::nullopt);
  ASSERT_TRUE(zip_again.ok());
  EXPECT_EQ(*zip_again, *zip);
}

// Section 61 holds the deliverables' outline flag and next id as the model
// has them: a new document's "outline on, next id 1" and edited values alike,
// read back from the container's manifest.
TEST(ModelRoundTrip, TheDeliverablesFlagAndNextIdAreWrittenAsTheModelHoldsThem) {
  struct Case {
    bool outline;
    uint64_t next_id;
  };
  for (const Case c : {Case{true, 1}, Case{false, 9}}) {
    SCOPED_TRACE(c.next_id);
    auto s = make_sample();
    EXPECT_TRUE(s->doc.deliverables.outline);
    EXPECT_EQ(s->doc.deliverables.next_id, 1u);
    s->doc.deliverables.outline = c.outline;
    s->doc.deliverables.next_id = c.next_id;
    auto rec = encode(*s);
    ASSERT_TRUE(rec.ok()) << rec.error().message;
    auto zip = write_native_container(*rec, std::nullopt);
    ASSERT_TRUE(zip.ok()) << zip.error().message;
    auto stream = read_native_container_stream(*zip);
    ASSERT_TRUE(stream.ok()) << stream.error().message;
    auto decoded = decode_slice<DocFileV70>(std::span<const uint8_t>(stream->raw_stream).subspan(kStreamMarker.size()));
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    EXPECT_EQ(decoded->advanced.deliverables.show_outlines, c.outline);
    EXPECT_EQ(decoded->advanced.deliverables.next_id, c.next_id);
  }
}

// The same document through the native reader's memory and file forms, from
// the container and from a raw stream: the reader's checked record rebuilds
// the same document.
TEST(ModelRoundTrip, ThroughTheNativeReaderFromMemoryAndFromAFile) {
  auto s = make_sample();
  auto rec = encode(*s);
  ASSERT_TRUE(rec.ok()) << rec.error().message;
  const Bytes first = encode_to_bytes(*rec);
  auto zip = write_native_container(*rec, std::nullopt);
  ASSERT_TRUE(zip.ok()) << zip.error().message;
  EncodedDocument raw_rec = *rec;
  raw_rec.doc.format_version = kCurrentFormatVersion;  // the writer's own version goes in field 1
  auto raw = encode_document_raw_stream(raw_rec, kCurrentFormatVersion);
  ASSERT_TRUE(raw.ok()) << raw.error().message;

  const auto path = std::filesystem::temp_directory_path() /
                    ("tamsel_model_roundtrip_" + std::to_string(::getpid()) + ".tamsel");
  for (const Bytes* bytes : {&*zip, &*raw}) {
    {
      std::ofstream f(path, std::ios::binary | std::ios::trunc);
      f.write(reinterpret_cast<const char*>(bytes->data()),
              static_cast<std::streamsize>(bytes->size()));
    }
    auto from_memory = read_native_document_from_memory(*bytes, bytes->size());
    auto from_file = read_native_document_at_path(path);
    for (auto* read : {&from_memory, &from_file}) {
      ASSERT_TRUE(read->ok()) << read->error().message;
      dm::CpuTileDevice load_tiles;
      auto loaded =
          decode_document_model(load_tiles, std::move((*read)->record), (*read)->stored_version);
      ASSERT_TRUE(loaded.ok()) << loaded.error().message;
      expect_same_document(*s, *loaded);
      auto again = encode_document_model(load_tiles, loaded->document, loaded->history,
                                         input_after_load(*loaded));
      ASSERT_TRUE(again.ok()) << again.error().message;
      EXPECT_EQ(encode_to_bytes(*again), first);
    }
  }
  std::filesystem::remove(path);
}

// ---- Adjustment layers and clone links

// One value of every kind in kind order, away from its defaults, that the
// reader's repair leaves as it is.
std::vector<dm::AdjustmentParams> adjustment_table() {
  std::vector<dm::AdjustmentParams> out;
  auto add = [&](auto payload) { out.push_back(dm::AdjustmentParams{std::move(payload)}); };
  add(dm::LevelsParams{0.1f, 0.9f, 1.5f, 0.05f, 0.95f});
  dm::CurvesParams curves;
  curves.channels[2].points[1] = {0.5f, 0.7f};
  curves.channels[2].points[2] = {1, 1};
  curves.channels[2].count = 3;
  add(curves);
  add(dm::BrightnessContrastParams{-0.25f, 0.5f});
  add(dm::ColorBalanceParams{{0.1f, -0.2f, 0.3f}, {0, 0.5f, 0}, {-1, 0, 1}, 1});
  add(dm::PosterizeParams{4});
  dm::GradientMapStops map;
  map.slots[1] = {0.5f, {255, 0, 0}};
  map.slots[2] = {1.0f, {0, 0, 255}};
  map.count = 3;
  map.selected = 2;
  map.reverse = 1;
  add(map);
  add(dm::InvertParams{});
  add(dm::ThresholdParams{0.25f});
  add(dm::HueSaturationParams{30, -0.5f, 0.25f});
  add(dm::ExposureParams{1.5f, -0.1f, 0.8f});
  dm::BlackWhiteParams bw;
  bw.reds = -20;
  bw.magentas = 300;
  bw.use_tint = 1;
  bw.tint = {1.5, 2.5, 3.5};
  add(bw);
  add(dm::VibranceParams{-40, 75});
  dm::ColorLookupParams lut = dm::default_color_lookup_params();
  lut.name = "Warm";
  lut.file_name = "warm.cube";
  lut.profile = std::vector<uint8_t>{1, 2, 3};
  lut.dither = 1;
  lut.data_order_bgr = 1;
  lut.table_order_bgr = 0;
  add(lut);
  add(dm::ModernBrightnessContrastParams{-150, 100});
  add(dm::PhotoFilterParams{60, -3200, 4500, -12000, 0});
  dm::SelectiveColorParams selective;
  selective.ranges[0] = {-100, 50, 25, -5};
  selective.ranges[8] = {1, 2, 3, 4};
  selective.method = 1;
  add(selective);
  dm::ChannelMixerParams mixer;
  mixer.rows[3] = {30, 59, 11, -7, 12};
  mixer.monochrome = 1;
  add(mixer);
  add(dm::GaussianBlurParams{12.5f});
  add(dm::MotionBlurParams{-45.0f, 128});
  add(dm::SharpenParams{2.5f, 4.0f, 12, 1});
  add(dm::MedianParams{2});
  return out;
}

TEST(ModelRoundTrip, AdjustmentLayersOfEveryKindAndCloneLinksComeBack) {
  auto s = make_sample();
  const auto table = adjustment_table();
  ASSERT_EQ(table.size(), dm::kAdjustmentKindCount);
  for (size_t k = 0; k < table.size(); ++k) {
    ASSERT_EQ(static_cast<size_t>(table[k].kind()), k);
    dm::Layer l = raster_layer(100 + k, "Adjustment " + std::to_string(k));
    l.adjustment = std::make_unique<dm::AdjustmentState>(
        dm::AdjustmentState{dm::compile_adjustment(table[k]), table[k]});
    s->doc.layers.push_back(std::move(l));
  }
  s->doc.next_layer_id = 100 + table.size();
  // Top shows Paper at the largest offsets; the removed layer shows Ink.
  s->doc.layers[2].clone_link = dm::CloneSource{1, 16384, -16384};
  s->history.undo[2].as<dm::entry::LayerRemoved>()->layer.clone_link = dm::CloneSource{2, -3, 5};
  dm::restore_history_totals(s->history);

  auto rec = encode(*s);
  ASSERT_TRUE(rec.ok()) << rec.error().message;
  ASSERT_EQ(rec->doc.adjustments.size(), table.size());
  for (size_t k = 0; k < table.size(); ++k) {
    EXPECT_EQ(rec->doc.adjustments[k].layer_id, 100 + k);
    EXPECT_EQ(rec->doc.adjustments[k].params.index(), k);  // the kind is the stored index
  }
  EXPECT_EQ(std::get<11>(rec->doc.adjustments[11].params).a, -40);  // Vibrance as integers
  ASSERT_EQ(rec->clone_layer_links.size(), 2u);
  EXPECT_EQ(rec->clone_layer_links[0].layer_id, 3u);
  EXPECT_EQ(rec->clone_layer_links[0].extra_1, 0xFFFFC000u);  // -16384
  EXPECT_EQ(rec->clone_layer_links[1].layer_id, 7u);

  const Bytes first = encode_to_bytes(*rec);
  expect_bytes_round_trip(*s, first);
}

// Colorize settings of a live layer and of a layer kept by the history go
// out as version-70 rows and come back on their layers.
TEST(ModelRoundTrip, ColorizeSettingsComeBackOnLiveAndRemovedLayers) {
  auto s = make_sample();
  auto top = std::make_unique<dm::ColorizeSettings>();
  top->hints = {dm::ColorizeHint{{{10.5f, 20.25f}, {300.0f, 40.0f}}, {1, 2, 3, 255}, 12.0f},
                dm::ColorizeHint{{{50.0f, 60.0f}}, {0, 0, 0, 0}, 256.0f}};
  top->source_layer_id = 2;
  top->drop_leaks = 0.25f;
  top->walls = 1;
  s->doc.layers[2].colorize = std::move(top);
  auto gone = std::make_unique<dm::ColorizeSettings>();
  gone->hints = {dm::ColorizeHint{{{1.0f, 1.0f}}, {9, 8, 7, 255}, 1.0f}};
  gone->source_layer_id = 1;
  gone->open_level = 30;
  s->history.undo[2].as<dm::entry::LayerRemoved>()->layer.colorize = std::move(gone);
  dm::restore_history_totals(s->history);

  auto rec = encode(*s);
  ASSERT_TRUE(rec.ok()) << rec.error().message;
  ASSERT_EQ(rec->colorize_layers.size(), 2u);
  EXPECT_EQ(rec->colorize_layers[0].output_layer_id, 3u);
  EXPECT_EQ(rec->colorize_layers[0].setting, 1);
  EXPECT_EQ(rec->colorize_layers[1].optional_setting, uint8_t{30});
  EXPECT_EQ(select_raw_stream_version(*rec), 70u);
  expect_bytes_round_trip(*s, encode_to_bytes(*rec));
}

// Each kind alone goes out as a raw stream of the oldest version that holds it
// (never below the oldest version this build reads) and reopens through the full reader (which refuses a kind newer than the
// stream); with a clone link as well, the stream needs the clone section.
TEST(ModelRoundTrip, EachAdjustmentKindAloneSavesRawAndReopens) {
  const uint32_t versions[] = {26, 26, 26, 26, 26, 26, 26, 26, 32, 32, 33,
                               33, 33, 34, 35, 35, 35, 41, 65, 65, 65};
  const auto table = adjustment_table();
  for (bool with_clone : {false, true}) {
    for (size_t k = 0; k < table.size(); ++k) {
      SCOPED_TRACE(std::to_string(k) + (with_clone ? " with a clone link" : ""));
      dm::CpuTileDevice tiles;
      dm::Document doc;
      doc.layers.push_back(raster_layer(1, "Base"));
      doc.layers.push_back(raster_layer(2, "Adjustment"));
      doc.layers[1].adjustment = std::make_unique<dm::AdjustmentState>(
          dm::AdjustmentState{dm::compile_adjustment(table[k]), table[k]});
      if (with_clone) {
        doc.layers.push_back(raster_layer(3, "Clone"));
        doc.layers[2].clone_link = dm::CloneSource{1, 4, 4};
      }
      auto rec = encode_document_model(tiles, doc, dm::EditHistory{}, canvas());
      ASSERT_TRUE(rec.ok()) << rec.error().message;
      const uint32_t needed = with_clone ? 66u : versions[k];
      EXPECT_EQ(select_raw_stream_version(*rec), needed);
      const VersionedDocument versioned = encode_version_wrappers(std::move(*rec));
      EXPECT_EQ(versioned.version, std::max(needed, kOldestWrittenVersion));
      auto raw = raw_stream_bytes(versioned);
      ASSERT_TRUE(raw.ok()) << raw.error().message;

      auto read = read_native_document_from_memory(*raw, raw->size());
      ASSERT_TRUE(read.ok()) << read.error().message;
      dm::CpuTileDevice load_tiles;
      auto loaded =
          decode_document_model(load_tiles, std::move(read->record), read->stored_version);
      ASSERT_TRUE(loaded.ok()) << loaded.error().message;
      const auto& layers = loaded->document.layers;
      ASSERT_EQ(layers.size(), doc.layers.size());
      ASSERT_TRUE(layers[1].adjustment);
      EXPECT_TRUE(layers[1].adjustment->params == table[k]);
      if (with_clone) {
        EXPECT_EQ(layers[2].clone_link, doc.layers[2].clone_link);
      }
    }
  }
}

// ---- The encoder's own rules

namespace encoder_rules {

dm::VectorNodeRef nested_groups(int depth, bool innermost_empty) {
  auto node = std::make_shared<dm::VectorNode>();
  node->id = static_cast<uint64_t>(depth);
  if (!innermost_empty) node->children.push_back(std::make_shared<dm::VectorNode>());
  dm::VectorNodeRef inner = node;
  for (int d = depth - 1; d >= 1; --d) {
    auto g = std::make_shared<dm::VectorNode>();
    g->id = static_cast<uint64_t>(d);
    g->children.push_back(inner);
    inner = g;
  }
  return inner;
}

const std::string kNestingText =
    "Vector artwork exceeds the 128-level nesting limit. Ungroup the deepest groups before saving.";

TEST(ModelEncoder, GroupNestingLimitCountsOnlyGroupsWithChildren) {
  struct Case {
    int groups;
    bool innermost_empty;
    bool ok;
  };
  for (const Case& c : {Case{127, false, true}, Case{128, false, false}, Case{128, true, true},
                        Case{200, true, false}}) {
    SCOPED_TRACE(c.groups);
    std::vector<dm::VectorNodeRef> roots{std::make_shared<dm::VectorNode>(),
                                         nested_groups(c.groups, c.innermost_empty)};
    Status s = check_object_nesting_depth(roots);
    EXPECT_EQ(s.ok(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(s.error().message, kNestingText);
    }
  }

  // The save itself is refused with that text, whichever layer holds the artwork.
  auto s = make_sample();
  s->doc.layers[2].vector_content = dm::VectorContent{{nested_groups(128, false)}, 0, false};
  auto rec = encode(*s);
  ASSERT_FALSE(rec.ok());
  EXPECT_EQ(rec.error().message, kNestingText);
}

dm::HistoryEntry removal(uint64_t id) {
  return dm::entry::LayerRemoved{dm::new_raster_layer(id, "L", kRoundTripSlots, kColumns), 0};
}

TEST(ModelEncoder, SavedHistoryWindowIsTheNewestStorableRunOfAtMost16) {
  struct Case {
    const char* name;
    std::vector<dm::HistoryEntry> (*make)();
    size_t saved;
  };
  const Case cases[] = {
      {"40 removals keep the newest 16",
       [] {
         std::vector<dm::HistoryEntry> v;
         for (uint64_t i = 0; i < 40; ++i) v.push_back(removal(100 + i));
         return v;
       },
       16},
      {"an entry without stored form on top saves nothing",
       [] {
         std::vector<dm::HistoryEntry> v;
         v.push_back(removal(100));
         v.emplace_back(dm::entry::CanvasDpi{300});
         return v;
       },
       0},
      {"a cel tile edit ends the window",
       [] {
         std::vector<dm::HistoryEntry> v;
         v.emplace_back(dm::entry::LayerInserted{0});
         v.emplace_back(dm::entry::LayerTiles{1, uint32_t{3}, {}});
         v.emplace_back(dm::entry::LayerInserted{1});
         return v;
       },
       1},
      {"a group has no stored form",
       [] {
         std::vector<dm::HistoryEntry> v;
         v.emplace_back(dm::entry::LayerInserted{0});
         v.emplace_back(dm::entry::Group{});
         v.emplace_back(dm::entry::LayerTiles{1, std::nullopt, {}});
         v.emplace_back(dm::entry::LayerInserted{1});
         return v;
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dm::EditHistory h;
    h.undo = c.make();
    h.redo = c.make();
    dm::CpuTileDevice tiles;
    auto saved = encode_saved_history(tiles, h);
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved->undo_edits.size(), c.saved);
    EXPECT_EQ(saved->redo_edits.size(), c.saved);
  }
  dm::EditHistory h;
  for (uint64_t i = 0; i < 40; ++i) h.undo.push_back(removal(100 + i));
  auto removed = removed_layers_of_saved_windows(h);
  ASSERT_EQ(removed.size(), 16u);
  EXPECT_EQ(removed.front()->id, 124u);
  EXPECT_EQ(removed.back()->id, 139u);
}

TEST(ModelEncoder, AnIdBorneTwiceGetsNoPerLayerRecords) {
  auto s = make_sample();
  // The removed layer in the saved window now shares its id with "Ink".
  auto& removed = s->history.undo[2].as<dm::entry::LayerRemoved>()->layer;
  removed.id = 2;
  removed.adjustment = std::make_unique<dm::AdjustmentState>(dm::AdjustmentState{
      dm::NotCompiled{}, dm::default_adjustment_params(dm::AdjustmentKind::Invert)});
  s->doc.layers[1].clone_link = dm::CloneSource{1, 0, 0};
  // A removal below an entry without stored form is not saved and does not count.
  s->history.undo.insert(s->history.undo.begin(), removal(3));
  s->history.undo.insert(s->history.undo.begin() + 1, dm::HistoryEntry(dm::entry::CanvasDpi{72}));

  auto rec = encode(*s);
  ASSERT_TRUE(rec.ok()) << rec.error().message;
  const DocFile& d = rec->doc;
  ASSERT_EQ(d.layers.size(), 3u);  // every document layer keeps its pixels
  EXPECT_EQ(d.layers[1].id, 2u);
  EXPECT_TRUE(d.alpha_locked_layers.empty());
  EXPECT_TRUE(d.layer_color_labels.empty());
  EXPECT_EQ(d.clipped_layers, (std::vector<uint64_t>{3}));  // id 3 is still borne once
  for (const auto& m : d.masks) EXPECT_NE(m.id, 2u);
  EXPECT_EQ(d.groups[1].member_layer_ids, std::vector<uint64_t>{});
  EXPECT_TRUE(d.adjustments.empty());
  EXPECT_TRUE(rec->clone_layer_links.empty());
  ASSERT_EQ(d.history.undo_edits.size(), 3u);
  EXPECT_EQ(std::get<LayerRemoved>(d.history.undo_edits[2]).layer.id, 2u);
}

TEST(ModelEncoder, TileStoreFailuresEndTheSave) {
  {
    auto s = make_sample();
    s->tiles.set_health_error(make_error(ErrorCode::io, "device lost"));
    auto rec = encode(*s);
    ASSERT_FALSE(rec.ok());
    EXPECT_EQ(rec.error().message, "device lost");
    ModelEncodeInput in = canvas();
    in.skip_device_check = true;
    s->tiles.set_health_error(std::nullopt);
    EXPECT_TRUE(encode_document_model(s->tiles, s->doc, s->history, in).ok());
  }
  {
    auto s = make_sample();
    s->tiles.set_read_error(make_error(ErrorCode::io, "read-back failed"));
    auto rec = encode(*s);
    ASSERT_FALSE(rec.ok());
    EXPECT_EQ(rec.error().message, "read-back failed");
  }
}

TEST(ModelEncoder, TilesAreReadBackInBatchesOf64) {
  dm::CpuTileDevice tiles;
  dm::TileSlots slots(140);
  const dm::TileRef t = solid_tile(tiles, 0.4);
  for (size_t i = 0; i < 130; ++i) slots[i + 5] = t;
  auto list = read_tile_slots_packed(tiles, slots);
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(tiles.read_calls(), 3u);  // 64 + 64 + 2
  ASSERT_EQ(list->size(), 140u);
  EXPECT_FALSE((*list)[4].has_value());
  EXPECT_EQ(*(*list)[5], *t->packed());
  EXPECT_FALSE((*list)[135].has_value());
}

TEST(ModelEncoder, BlendModesAndCodes) {
  // Layer codes: Pass Through has none and is written as Normal; modes above it shift by one.
  EXPECT_EQ(blend_code_from_mode(dm::BlendMode::pass_through), 0u);
  EXPECT_EQ(blend_code_from_mode(dm::BlendMode::dissolve), 26u);
  EXPECT_EQ(layer_blend_mode_from_code(26), dm::BlendMode::dissolve);
  EXPECT_EQ(layer_blend_mode_from_code(30), dm::BlendMode::normal);
  for (uint8_t m = 0; m < dm::kBlendModeCount; ++m) {
    if (m == 26) continue;
    EXPECT_EQ(static_cast<uint8_t>(
                  layer_blend_mode_from_code(blend_code_from_mode(static_cast<dm::BlendMode>(m)))),
              m);
  }
  // Folder groups store the mode itself.
  EXPECT_EQ(folder_blend_mode_from_stored(26), dm::BlendMode::pass_through);
  EXPECT_EQ(folder_blend_mode_from_stored(31), dm::BlendMode::normal);
  EXPECT_EQ(folder_blend_mode_from_stored(4'294'967'295u), dm::BlendMode::normal);
}

TEST(ModelEncoder, WhatTheReaderWouldRefuseIsNotWritten) {
  struct Case {
    const char* name;
    void (*edit)(Sample&, ModelEncodeInput&);
    const char* text;
  };
  const Case cases[] = {
      {"canvas too wide", [](Sample&, ModelEncodeInput& in) { in.width = 16385; },
       "file has an invalid canvas size"},
      {"DPI not finite",
       [](Sample&, ModelEncodeInput& in) { in.dpi = std::numeric_limits<float>::infinity(); },
       "file has an invalid DPI"},
      {"a layer short of slots",
       [](Sample& s, ModelEncodeInput&) { s.doc.layers[0].pixels.slots.pop_back(); },
       "file has a corrupt layer (wrong tile count)"},
      {"a live layer with the largest id",
       [](Sample& s, ModelEncodeInput&) {
         s.doc.layers[0].id = std::numeric_limits<uint64_t>::max();
       },
       "file has no monotonic layer id available after a live layer"},
      {"a Color Lookup table that does not parse",
       [](Sample& s, ModelEncodeInput&) {
         dm::ColorLookupParams lut = dm::default_color_lookup_params();
         lut.cube = {'j', 'u', 'n', 'k'};
         s.doc.layers[2].adjustment = std::make_unique<dm::AdjustmentState>(
             dm::AdjustmentState{dm::NotCompiled{}, dm::AdjustmentParams{std::move(lut)}});
       },
       "Color Lookup sample appears before LUT_3D_SIZE on line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = make_sample();
    ModelEncodeInput in = canvas();
    c.edit(*s, in);
    auto rec = encode_document_model(s->tiles, s->doc, s->history, in);
    ASSERT_FALSE(rec.ok());
    EXPECT_EQ(rec.error().message, c.text);
  }
}

TEST(ModelEncoder, ListBuildersKeepOnlyWhatTheirRuleAllows) {
  const std::map<uint64_t, int> owners{{1, 0}, {2, 0}};
  const std::vector<FlaggedEntry> entries = {
      {1, {}, {3, 1, 4, 5}},  // kept: known id, second byte 1, first byte set
      {1, {}, {0, 1, 4, 5}},  // first byte 0
      {2, {}, {3, 0, 4, 5}},  // second byte not 1
      {9, {}, {3, 1, 4, 5}},  // id not in the map
  };
  const auto kept = build_flagged_entry_list(entries, owners);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0], (StoredFlaggedEntry{1, {}, 3, 4, 5}));

  const std::map<uint64_t, std::vector<std::pair<uint64_t, uint32_t>>> refs{{1, {{10, 1}, {11, 2}}},
                                                                            {5, {{50, 5}}}};
  const std::set<uint64_t> saved{1};
  EXPECT_EQ(build_keyed_reference_list(refs, saved),
            (std::vector<std::tuple<uint64_t, uint64_t, uint32_t>>{{1, 10, 1}, {1, 11, 2}}));
  EXPECT_TRUE(build_keyed_reference_list(refs, std::set<uint64_t>{}).empty());
}

}  // namespace encoder_rules

}  // namespace
}  // namespace tamsel::format
