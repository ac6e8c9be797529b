// Damaged input of every kind through the readers: seeded random mutations of
// sound files must end in a result or one of the documented failures, never a
// crash, a leak or an allocation beyond the budget (checked under ASan).

#include <gtest/gtest.h>

#include <random>

#include "document/format/alloc_counter.h"
#include "document/format/native_container.h"
#include "document/format/sample_records.h"

namespace tamsel::format {
namespace {

Bytes mutate(Bytes b, std::mt19937_64& rng) {
  const int edits = 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < edits && !b.empty(); ++i) {
    const size_t at = rng() % b.size();
    switch (rng() % 4) {
      case 0: b[at] = static_cast<uint8_t>(rng()); break;
      case 1: b[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
      case 2: b.resize(at); break;
      default: {
        // A count or length turned huge.
        for (size_t k = 0; k < 8 && at + k < b.size(); ++k) b[at + k] = 0xff;
      }
    }
  }
  return b;
}

TEST(Robustness, MutatedManifestsAndContainersFailCleanly) {
  DocFileV70 rec;
  rec.doc = test::rich_document();
  rec.doc.format_version = 70;
  const Bytes record = encode_to_bytes(rec);
  const Bytes zip = *write_native_container(rec, std::nullopt);
  std::mt19937_64 rng(20261216);
  for (int i = 0; i < 1500; ++i) {
    const Bytes m = mutate(record, rng);
    test::AllocScope scope;
    auto r = decode_manifest_entry(70, m);
    // The slice budget is the input: nothing larger than it, or than 1 MiB of
    // list room, may be allocated at once.
    EXPECT_LE(scope.largest(), std::max<size_t>(m.size() * 2, size_t{1} << 20)) << i;
  }
  for (int i = 0; i < 500; ++i) {
    const Bytes z = mutate(zip, rng);
    auto r = read_native_container_stream(z);
    if (!r.ok()) {
      EXPECT_FALSE(r.error().message.empty());
    }
  }
}

}  // namespace
}  // namespace tamsel::format
