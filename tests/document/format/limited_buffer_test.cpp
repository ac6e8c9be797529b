#include "document/format/limited_buffer.h"

#include <gtest/gtest.h>

#include "document/format/record_codec.h"
#include "document/format/stored_records.h"

namespace tamsel::format {
namespace {

TEST(LimitedDocumentBuffer, TheLimitIsExactAndAFailedWriteChangesNothing) {
  LimitedDocumentBuffer buf(10);
  const uint8_t data[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  ASSERT_TRUE(buf.write(data, 6).ok());
  auto over = buf.write(data, 5);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().message, "io error: document exceeds the 0 MiB safety limit");
  EXPECT_EQ(buf.size(), 6u);
  ASSERT_TRUE(buf.write(data, 4).ok());  // reaches the limit exactly
  EXPECT_EQ(buf.size(), 10u);
  EXPECT_LE(buf.capacity(), 10u);  // never reserves past its limit
  EXPECT_TRUE(buf.write(data, 0).ok());  // zero-length writes never fail, even when full
  EXPECT_FALSE(buf.write(data, 1).ok());
  EXPECT_EQ(buf.bytes(), (Bytes{1, 2, 3, 4, 5, 6, 1, 2, 3, 4}));
}

TEST(LimitedDocumentBuffer, TheMessageNamesWholeMebibytes) {
  EXPECT_EQ(limit_exceeded_text(kBookPageStreamLimit), "document exceeds the 128 MiB safety limit");
  EXPECT_EQ(limit_exceeded_text(1'572'864), "document exceeds the 1 MiB safety limit");
}

TEST(LimitedDocumentBuffer, EncodersWriteTheSameBytesAndStopAtTheLimit) {
  LayerData l;
  l.id = 1;
  l.name = "Sky";
  l.tiles = {Bytes(100, 7), std::nullopt};
  const Bytes expected = encode_to_bytes(l);
  LimitedDocumentBuffer fits(expected.size());
  ASSERT_TRUE(encode_record(l, fits).ok());
  EXPECT_EQ(fits.bytes(), expected);

  LimitedDocumentBuffer tight(expected.size() - 2);  // the 100-byte tile body crosses it
  auto st = encode_record(l, tight);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message, "io error: document exceeds the 0 MiB safety limit");
  // Everything before the value that crossed the limit is there; nothing after.
  EXPECT_EQ(tight.size(), expected.size() - 1 - 100);
  EXPECT_TRUE(std::equal(tight.bytes().begin(), tight.bytes().end(), expected.begin()));

  // A string whose length field fills the buffer: an empty one still fits.
  LimitedDocumentBuffer eight(8);
  EXPECT_TRUE(encode_record(std::string(), eight).ok());
  LimitedDocumentBuffer eight2(8);
  EXPECT_FALSE(encode_record(std::string("a"), eight2).ok());
  EXPECT_EQ(eight2.size(), 8u);  // stopped between the length and the bytes
}

}  // namespace
}  // namespace tamsel::format

#include "document/format/native_container.h"

namespace tamsel::format {
namespace {

TEST(LimitedDocumentBuffer, ABookPageStreamMayBeExactly128MiB) {
  DocFileV70 rec;
  rec.doc.format_version = 70;
  rec.doc.width = rec.doc.height = 256;
  rec.doc.layers.resize(1);
  rec.doc.layers[0].tiles.resize(1);
  const uint64_t fixed = 8 + encoded_size(rec);  // marker and record without the tile
  // A present slot is the tag, the u64 length and the body: 8 + body bytes more.
  rec.doc.layers[0].tiles[0] = Bytes(static_cast<size_t>(kBookPageStreamLimit - fixed - 8), 0);
  auto exact = encode_document_raw_stream(rec, 70);
  ASSERT_TRUE(exact.ok()) << exact.error().message;
  EXPECT_EQ(exact->size(), kBookPageStreamLimit);
  rec.doc.layers[0].tiles[0]->push_back(0);
  auto over = encode_document_raw_stream(rec, 70);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().message, "encode failed: io error: document exceeds the 128 MiB safety limit");
}

}  // namespace
}  // namespace tamsel::format
