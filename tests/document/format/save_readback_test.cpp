#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "document/format/document_save.h"
#include "document/format/readback_check.h"
#include "document/format/zip_container.h"

namespace tamsel::format {
namespace {

namespace fs = std::filesystem;

uint32_t u32_at(const Bytes& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
void poke_u32(Bytes& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
void put_u16(Bytes& b, size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }

// Writes the bytes to a fresh file (plus `extra` bytes the writer did not
// count, as a damaged disk would) and checks it as a staged save would.
Status check_file(const Bytes& bytes, size_t extra = 0) {
  const fs::path path =
      fs::path(::testing::TempDir()) / ("readback_" + std::to_string(::getpid()) + ".bin");
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return make_error(ErrorCode::io, "test file");
  if (!bytes.empty() && ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    ::close(fd);
    return make_error(ErrorCode::io, "test write");
  }
  for (size_t i = 0; i < extra; ++i) {
    const uint8_t z = 0;
    (void)::pwrite(fd, &z, 1, static_cast<off_t>(bytes.size() + i));
  }
  Status st = verify_staged_native_file(fd);
  ::close(fd);
  fs::remove(path);
  return st;
}

Bytes sample_container(bool with_tiles) {
  DocFileV70 r;
  r.doc.width = r.doc.height = 256;
  LayerData l;
  l.id = 7;
  l.tiles = {with_tiles ? std::optional<Bytes>(Bytes{1, 2, 3}) : std::nullopt};
  r.doc.layers.push_back(l);
  auto out = build_native_save_bytes(std::move(r), std::nullopt, false);
  return std::get<NativeContainer>(*out).bytes;
}

Bytes raw_stream(uint32_t version, size_t version_bytes = 4) {
  Bytes b(kStreamMarker.begin(), kStreamMarker.end());
  for (size_t i = 0; i < version_bytes; ++i) b.push_back(static_cast<uint8_t>(version >> (8 * i)));
  return b;
}

// The central directory's offset, from the end record.
size_t central_at(const Bytes& b) { return u32_at(b, b.size() - 22 + 16); }

TEST(ReadbackCheck, WellFormedFilesPass) {
  EXPECT_TRUE(check_file(sample_container(true)));
  EXPECT_TRUE(check_file(sample_container(false)));  // only the two required entries
  EXPECT_TRUE(check_file(raw_stream(70)));
  EXPECT_TRUE(check_file(raw_stream(1)));
}

TEST(ReadbackCheck, EachDamageGivesItsReason) {
  using Mutate = std::function<void(Bytes&)>;
  struct Case {
    const char* what;
    std::function<Bytes()> make;
    Mutate mutate;
    std::string reason;
  };
  const auto container = [] { return sample_container(true); };
  const auto none = [](Bytes&) {};
  const Case cases[] = {
      {"empty file", [] { return Bytes{}; }, none, "it does not start with a Tamsel header"},
      {"foreign bytes", [] { return Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0}; }, none,
       "it does not start with a Tamsel header"},
      {"raw stream of version 71", [] { return raw_stream(71); }, none,
       "its version is not one this build reads (unsupported file version 71)"},
      {"raw stream of version 0", [] { return raw_stream(0); }, none,
       "its version is not one this build reads (unsupported file version 0)"},
      {"raw stream cut in its version", [] { return raw_stream(70, 2); }, none,
       "its version could not be read"},
      {"deflated mimetype", container, [](Bytes& b) { put_u16(b, 8, 8); },
       "its native ZIP mimetype entry header is malformed"},
      {"mimetype with an extra field", container, [](Bytes& b) { put_u16(b, 28, 1); },
       "its native ZIP mimetype entry header is malformed"},
      {"mimetype misnamed", container, [](Bytes& b) { b[30] = 'M'; },
       "its native ZIP does not name the required mimetype entry first"},
      {"wrong mimetype", container, [](Bytes& b) { b[57] = 'X'; },
       "its native ZIP carries the wrong mimetype"},
      {"manifest compressed size differs", container, [](Bytes& b) { poke_u32(b, 58 + 18, 13); },
       "its native ZIP manifest entry header is malformed"},
      {"manifest misnamed", container, [](Bytes& b) { b[58 + 30 + 11] = 'x'; },
       "its native ZIP does not carry the manifest second"},
      {"manifest longer than the file", container,
       [](Bytes& b) {
         poke_u32(b, 58 + 18, 1 << 30);
         poke_u32(b, 58 + 22, 1 << 30);
       },
       "its native ZIP manifest runs past the file"},
      {"manifest without marker", container, [](Bytes& b) { b[100] = 'k'; },
       "its native ZIP manifest does not start with a Tamsel header"},
      {"manifest of version 69", container, [](Bytes& b) { b[108] = 69; },
       "its native ZIP manifest has version 69, expected 70"},
      {"a trailing byte", container, [](Bytes& b) { b.push_back(0); },
       "its native ZIP central directory is malformed"},
      {"end record with a comment length", container,
       [](Bytes& b) { put_u16(b, b.size() - 2, 1); },
       "its native ZIP central directory is malformed"},
      {"one entry only", container,
       [](Bytes& b) {
         put_u16(b, b.size() - 12, 1);
         put_u16(b, b.size() - 14, 1);
       },
       "its native ZIP central directory is malformed"},
      {"third central record's signature", container,
       [](Bytes& b) { b[central_at(b) + 46 + 8 + 46 + 12] = 0; },
       "its native ZIP central-directory record 2 is malformed"},
      {"third central record's name runs past the directory", container,
       [](Bytes& b) { put_u16(b, central_at(b) + 46 + 8 + 46 + 12 + 28, 200); },
       "its native ZIP central-directory record 2 runs past the directory"},
      {"mimetype's central CRC differs", container,
       [](Bytes& b) { b[central_at(b) + 16] ^= 1; },
       "its native ZIP central entry for mimetype is malformed"},
      {"manifest's central offset differs", container,
       [](Bytes& b) { b[central_at(b) + 46 + 8 + 42] ^= 1; },
       "its native ZIP central entry for manifest.bin is malformed"},
      {"manifest's central name differs", container,
       [](Bytes& b) { b[central_at(b) + 46 + 8 + 46] = 'M'; },
       "its native ZIP central directory does not name manifest.bin correctly"},
      {"records shorter than the directory", container,
       [](Bytes& b) {
         // The last record claims a shorter name; its bytes are left over.
         const size_t third = central_at(b) + 46 + 8 + 46 + 12;
         put_u16(b, third + 28, static_cast<uint16_t>(u32_at(b, third + 28) - 1));
       },
       "its native ZIP central-directory records do not fill the declared directory"},
  };
  for (const Case& c : cases) {
    Bytes b = c.make();
    c.mutate(b);
    const Status st = check_file(b);
    ASSERT_FALSE(st) << c.what;
    EXPECT_EQ(st.error().message, readback_failure_text(c.reason)) << c.what;
  }
}

TEST(ReadbackCheck, ASizeOnDiskOtherThanWrittenFails) {
  const Bytes b = sample_container(true);
  const Status st = check_file(b, 1);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message,
            "the file did not read back correctly (it is " + std::to_string(b.size() + 1) +
                " bytes on disk but " + std::to_string(b.size()) +
                " were written). Nothing was saved, so the previous version is intact. Please "
                "save again, ideally somewhere else.");
}

}  // namespace
}  // namespace tamsel::format
