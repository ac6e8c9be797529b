#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "document/format/raw_stream_writer.h"
#include "document/format/sample_records.h"

namespace tamsel::format {
namespace {

namespace fs = std::filesystem;

Bytes read_sink_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Small, exactly filling and oversized values through a tiny buffer reach the
// file in order, and the progress counts what was handed to the file.
TEST(BufferedFileSink, ValuesOfEverySizeReachTheFileInOrder) {
  const fs::path path =
      fs::path(::testing::TempDir()) / ("sink_order_" + std::to_string(::getpid()) + ".bin");
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  uint64_t last_progress = 0;
  BufferedFileSink sink(fd, 8, [&](uint64_t n) { last_progress = n; });
  Bytes expect;
  for (size_t len : {3u, 4u, 1u, 7u, 8u, 20u, 0u, 2u, 9u}) {
    Bytes v(len);
    for (size_t i = 0; i < len; ++i) v[i] = static_cast<uint8_t>(expect.size() + i);
    ASSERT_TRUE(sink.write(v));
    expect.insert(expect.end(), v.begin(), v.end());
  }
  EXPECT_EQ(sink.total(), expect.size());
  ASSERT_TRUE(sink.flush());
  EXPECT_EQ(last_progress, expect.size());
  ::close(fd);
  EXPECT_EQ(read_sink_file(path), expect);
  fs::remove(path);
}

// A file that refuses bytes ends the encoding with the I/O error, and the
// sink takes nothing more afterwards.
TEST(BufferedFileSink, AFailingFileEndsTheRecordWithTheIoError) {
  const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (fd < 0) GTEST_SKIP() << "no /dev/full";
  BufferedFileSink sink(fd, 64);
  VersionedDocument doc{30, DocFileV70{}};
  doc.record.doc = test::rich_document();
  doc.record.doc.format_version = 30;
  const Status st = write_raw_document_payload(doc, sink);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message, "io error: No space left on device");
  const uint64_t total = sink.total();
  EXPECT_FALSE(sink.write(Bytes{1}));
  EXPECT_EQ(sink.total(), total);
  ::close(fd);
}

}  // namespace
}  // namespace tamsel::format
