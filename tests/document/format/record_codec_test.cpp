#include "document/format/record_codec.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <limits>

#include "document/format/alloc_counter.h"
#include "document/format/stored_records.h"
#include "document/format/test_support.h"

namespace tamsel::format {
namespace {

using test::hex;
using test::to_hex;

LayerData sample_layer() {
  LayerData l;
  l.id = 7;
  l.name = "Ink";
  l.blend_mode = 3;
  l.opacity = 0.5f;
  l.visible = true;
  l.tiles = {std::nullopt, Bytes{1, 2, 3}};
  return l;
}

TEST(RecordCodec, EncodesTheWireFormsExactly) {
  // LayerData: u64 id, String name, u32 blend, f32 opacity, bool, tile list of Option<Bytes>.
  EXPECT_EQ(to_hex(encode_to_bytes(sample_layer())),
            to_hex(hex("07 00 00 00 00 00 00 00"
                       "03 00 00 00 00 00 00 00 49 6e 6b"
                       "03 00 00 00"
                       "00 00 00 3f"
                       "01"
                       "02 00 00 00 00 00 00 00"
                       "00"
                       "01 03 00 00 00 00 00 00 00 01 02 03")));
  // Empty list, string and byte string are the 8-byte count 0; absent option is 00.
  EXPECT_EQ(encode_to_bytes(std::vector<uint64_t>{}), Bytes(8, 0));
  EXPECT_EQ(encode_to_bytes(std::string()), Bytes(8, 0));
  EXPECT_EQ(encode_to_bytes(Bytes{}), Bytes(8, 0));
  EXPECT_EQ(encode_to_bytes(std::optional<uint64_t>{}), Bytes{0});
  EXPECT_EQ(encode_to_bytes(std::optional<bool>{false}), hex("01 00"));
  // A variant is its u32 index then the alternative's fields.
  EXPECT_EQ(encode_to_bytes(SavedEdit{LayerAdded{5}}), hex("01 00 00 00 05 00 00 00 00 00 00 00"));
  // Signed integers in two's complement at their width.
  EXPECT_EQ(encode_to_bytes(int16_t{-2}), hex("fe ff"));
}

TEST(RecordCodec, FloatsKeepTheirBitPatterns) {
  const float nan_payload = std::bit_cast<float>(uint32_t{0x7fc01234});
  const std::tuple<float, float, double, float> v{nan_payload, -0.0f,
                                                 std::numeric_limits<double>::infinity(), 1e-45f};
  const Bytes b = encode_to_bytes(v);
  EXPECT_EQ(to_hex(b), to_hex(hex("34 12 c0 7f 00 00 00 80 00 00 00 00 00 00 f0 7f 01 00 00 00")));
  auto back = decode_slice<std::remove_cvref_t<decltype(v)>>(b);
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_TRUE(wire_equal(*back, v));  // NaN payload and -0.0 compare by bits
  // Bitwise comparison tells -0.0 from 0.0 and sees equal NaNs as equal.
  EXPECT_FALSE(wire_equal(0.0f, -0.0f));
  EXPECT_TRUE(wire_equal(nan_payload, nan_payload));
}

TEST(RecordCodec, RoundTripsNestedRecordsAndCountsTheirSize) {
  SavedHistory h;
  h.undo_edits.push_back(TilesChanged{9, {{0, std::nullopt}, {3, Bytes{1, 0, 0, 0}}}});
  h.undo_edits.push_back(LayerAdded{2});
  h.redo_edits.push_back(LayerRemoved{1, sample_layer()});
  const Bytes b = encode_to_bytes(h);
  EXPECT_EQ(encoded_size(h), b.size());
  auto back = decode_slice<SavedHistory>(b);
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_TRUE(wire_equal(*back, h));
  EXPECT_EQ(encode_to_bytes(*back), b);
  // Equality sees a changed byte deep inside.
  auto changed = *back;
  std::get<LayerRemoved>(changed.redo_edits[0]).layer.tiles[1]->at(2) = 9;
  EXPECT_FALSE(wire_equal(changed, h));
  // Two empty lists: the 16 zero bytes of an empty history.
  EXPECT_EQ(encode_to_bytes(SavedHistory{}), Bytes(16, 0));
}

// A record whose last field arrived in a later format version.
struct Versioned {
  uint32_t version = 0;
  uint64_t base = 0;
  std::vector<uint64_t> added;  // since 42
  std::optional<uint8_t> newest;  // since 63
  static constexpr auto wire_fields() {
    return std::tuple{field(&Versioned::version, "version"), field(&Versioned::base, "base"),
                      field(&Versioned::added, "added", 42),
                      field(&Versioned::newest, "newest", 63)};
  }
};

TEST(RecordCodec, TheVersionTableSelectsTheFieldsOfEachVersion) {
  Versioned v{41, 1, {5}, 7};
  EXPECT_EQ(encode_to_bytes(v, {41}).size(), 12u);
  EXPECT_EQ(encode_to_bytes(v, {42}).size(), 12u + 16u);
  EXPECT_EQ(encode_to_bytes(v, {63}).size(), 12u + 16u + 2u);
  // A version's bytes are the previous version's followed by what it added.
  const Bytes v42 = encode_to_bytes(v, {42});
  const Bytes v63 = encode_to_bytes(v, {63});
  EXPECT_TRUE(std::equal(v42.begin(), v42.end(), v63.begin()));
  // Reading an older layout leaves the newer fields at their defaults.
  auto old = decode_slice<Versioned>(encode_to_bytes(v, {41}), {41});
  ASSERT_TRUE(old.ok());
  EXPECT_TRUE(old->added.empty());
  EXPECT_FALSE(old->newest.has_value());
}

struct DecodeCase {
  const char* what;
  Bytes bytes;
  std::string text;
};

TEST(RecordCodec, SliceDecodeFailuresCarryTheirTexts) {
  const std::vector<DecodeCase> cases = {
      {"bool byte 2", hex("02"), "invalid u8 while decoding bool, expected 0 or 1, found 2"},
      {"option tag 2", hex("02"), "tag for enum is not valid, found 2"},
      {"variant index 3 of 3", hex("03 00 00 00"),
       "invalid value: integer `3`, expected variant index 0 <= i < 3"},
      {"incomplete utf-8", hex("04 00 00 00 00 00 00 00 61 62 63 c3"),
       "string is not valid utf8: incomplete utf-8 byte sequence from index 3"},
      {"invalid utf-8", hex("02 00 00 00 00 00 00 00 c3 28"),
       "string is not valid utf8: invalid utf-8 sequence of 1 bytes from index 0"},
      {"string longer than the slice", hex("05 00 00 00 00 00 00 00 61"),
       "the size limit has been reached"},
      {"cut inside a u64", hex("01 00 00"), "the size limit has been reached"},
      {"trailing byte", hex("00 00 00 00 00 00 00 00 00"),
       "Slice had bytes remaining after deserialization"},
  };
  auto run = [](const DecodeCase& c) -> std::string {
    const std::string w = c.what;
    auto text = [](auto r) { return r.ok() ? std::string("ok") : r.error().message; };
    if (w == "bool byte 2") return text(decode_slice<bool>(c.bytes));
    if (w == "option tag 2") return text(decode_slice<std::optional<uint8_t>>(c.bytes));
    if (w == "variant index 3 of 3") return text(decode_slice<SavedEdit>(c.bytes));
    if (w == "cut inside a u64") return text(decode_slice<uint64_t>(c.bytes));
    if (w == "trailing byte") return text(decode_slice<std::string>(c.bytes));
    return text(decode_slice<std::string>(c.bytes));
  };
  for (const auto& c : cases) EXPECT_EQ(run(c), c.text) << c.what;
}

TEST(RecordCodec, Utf8FaultsFollowTheSequenceRules) {
  const std::vector<std::pair<Bytes, std::string>> cases = {
      {hex("e2 82 ac"), ""},                                                 // euro sign
      {hex("f0 9f 98 80"), ""},                                              // emoji
      {hex("ed a0 80"), "invalid utf-8 sequence of 1 bytes from index 0"},   // surrogate
      {hex("e2 82 41"), "invalid utf-8 sequence of 2 bytes from index 0"},
      {hex("41 f0 9f 98 41"), "invalid utf-8 sequence of 3 bytes from index 1"},
      {hex("41 f0 9f 98"), "incomplete utf-8 byte sequence from index 1"},
      {hex("c0 80"), "invalid utf-8 sequence of 1 bytes from index 0"},      // overlong
      {hex("ff"), "invalid utf-8 sequence of 1 bytes from index 0"},
  };
  for (const auto& [b, text] : cases) EXPECT_EQ(utf8_error_text(b), text) << to_hex(b);
}

// The stream form over memory: the version bytes already taken by the stream
// reader are replayed as the first window, then the rest of the stream.
Result<LayerData> decode_layer_stream(const Bytes& stream, uint64_t budget) {
  MemorySource src(std::span<const uint8_t>(stream).subspan(4));
  RecordReader r(std::span<const uint8_t>(stream).first(4), &src, budget);
  return decode_record<LayerData>(r);
}

TEST(RecordCodec, BudgetExactlyCoveringARecordPassesOneLessFails) {
  const Bytes b = encode_to_bytes(sample_layer());
  auto exact = decode_layer_stream(b, b.size());
  ASSERT_TRUE(exact.ok()) << exact.error().message;
  EXPECT_TRUE(wire_equal(*exact, sample_layer()));
  auto short_budget = decode_layer_stream(b, b.size() - 1);
  ASSERT_FALSE(short_budget.ok());
  EXPECT_EQ(short_budget.error().message, "the size limit has been reached");
}

TEST(RecordCodec, StreamCutShortWithALargerBudgetIsEndOfData) {
  const Bytes b = encode_to_bytes(sample_layer());
  for (size_t cut = 4; cut < b.size(); ++cut) {
    Bytes part(b.begin(), b.begin() + cut);
    auto r = decode_layer_stream(part, 1 << 20);
    ASSERT_FALSE(r.ok()) << cut;
    EXPECT_EQ(r.error().message, "io error: failed to fill whole buffer") << cut;
    // The slice form of the same bytes always reports the budget instead.
    auto s = decode_slice<LayerData>(part);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message, "the size limit has been reached") << cut;
  }
}

// A file holding `bytes`, read back through the buffered file source.
class TempFile {
 public:
  explicit TempFile(const Bytes& bytes) {
    fd_ = memfd_create("format-test", 0);
    EXPECT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::lseek(fd_, 0, SEEK_SET);
  }
  ~TempFile() { ::close(fd_); }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

Result<LayerData> decode_layer_file(const Bytes& stream, uint64_t budget, size_t buffer) {
  TempFile f(stream);
  FileSource src(f.fd(), buffer);
  uint8_t version[4];
  // The stream reader takes the version first through the same source.
  {
    RecordReader head({}, &src, 4);
    if (auto s = head.read_exact(version, 4); !s) return s.error();
  }
  RecordReader r(version, &src, budget);
  return decode_record<LayerData>(r);
}

TEST(RecordCodec, FileSourceGivesTheSameValuesAndTextsAsMemory) {
  LayerData big = sample_layer();
  big.tiles.push_back(Bytes(70'000, 0x5a));  // larger than the small buffer: read directly
  const Bytes b = encode_to_bytes(big);
  for (size_t buffer : {size_t{7}, size_t{4096}, size_t{262'144}}) {
    auto r = decode_layer_file(b, b.size(), buffer);
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_TRUE(wire_equal(*r, big));
  }
  for (size_t cut : {size_t{4}, size_t{9}, size_t{30}, b.size() - 1}) {
    Bytes part(b.begin(), b.begin() + cut);
    auto m = decode_layer_stream(part, b.size());
    auto f = decode_layer_file(part, b.size(), 7);
    ASSERT_FALSE(m.ok());
    ASSERT_FALSE(f.ok());
    EXPECT_EQ(m.error().message, f.error().message) << cut;
  }
  auto limited = decode_layer_file(b, b.size() - 1, 4096);
  ASSERT_FALSE(limited.ok());
  EXPECT_EQ(limited.error().message, "the size limit has been reached");
}

TEST(RecordCodec, FileSourceReportsTheSystemsReadFailure) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  FileSource src(fds[1], 64);  // reading the write end of a pipe fails with EBADF
  RecordReader r({}, &src, 100);
  auto v = decode_record<uint64_t>(r);
  ::close(fds[1]);
  ASSERT_FALSE(v.ok());
  EXPECT_EQ(v.error().message.rfind("io error: ", 0), 0u) << v.error().message;
  EXPECT_NE(v.error().message, "io error: failed to fill whole buffer");
}

TEST(RecordCodec, ForgedCountsNeverAllocateBeyondTheBudget) {
  // A list of u64 whose count is 2^64 - 1, followed by 100 bytes.
  Bytes forged = hex("ff ff ff ff ff ff ff ff");
  forged.resize(forged.size() + 100, 0);
  {
    test::AllocScope scope;
    auto r = decode_slice<std::vector<uint64_t>>(forged);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "the size limit has been reached");
    EXPECT_LE(scope.largest(), 1u << 20);
  }
  {
    // Same over a memory stream with a budget far above the data.
    test::AllocScope scope;
    MemorySource src(forged);
    RecordReader r({}, &src, uint64_t{1} << 40);
    auto v = decode_record<std::vector<LayerData>>(r);
    ASSERT_FALSE(v.ok());
    EXPECT_EQ(v.error().message, "io error: failed to fill whole buffer");
    EXPECT_LE(scope.largest(), 1u << 20);
  }
  {
    // Byte strings and tile lists: 2^64 - 2 bytes declared, 100 present.
    Bytes tiles = hex("01 00 00 00 00 00 00 00 01 fe ff ff ff ff ff ff ff");
    tiles.resize(tiles.size() + 100, 7);
    test::AllocScope scope;
    MemorySource src(tiles);
    RecordReader r({}, &src, uint64_t{1} << 40);
    auto v = decode_record<TileList>(r);
    ASSERT_FALSE(v.ok());
    EXPECT_EQ(v.error().message, "io error: failed to fill whole buffer");
    EXPECT_LE(scope.largest(), 1u << 20);
    EXPECT_GT(scope.largest(), 0u);  // the counter does see the reservation
  }
  {
    // A string longer than the remaining budget fails before its storage exists.
    Bytes s = hex("00 00 00 40 00 00 00 00");  // 1 GiB
    s.resize(s.size() + 100, 'a');
    test::AllocScope scope;
    MemorySource src(s);
    RecordReader r({}, &src, 1000);
    auto v = decode_record<std::string>(r);
    ASSERT_FALSE(v.ok());
    EXPECT_EQ(v.error().message, "the size limit has been reached");
    EXPECT_LT(scope.largest(), 1000u);
  }
}

TEST(RecordCodec, TheFirstFieldOfAStreamIsTheReplayedVersion) {
  Bytes stream = hex("46 00 00 00 05 00 00 00 00 00 00 00");
  MemorySource src(std::span<const uint8_t>(stream).subspan(4));
  RecordReader r(std::span<const uint8_t>(stream).first(4), &src, stream.size());
  auto v = decode_record<std::pair<uint32_t, uint64_t>>(r);
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->first, 70u);
  EXPECT_EQ(v->second, 5u);
}

}  // namespace
}  // namespace tamsel::format
