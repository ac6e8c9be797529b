// Runs the fuzz entry without a fuzzing engine: a fixed-seed stream of
// mutations of a few sound encodings (raw streams of several versions, a
// container, record slices) for a bounded time. With `--write-seeds DIR` it
// writes the sound encodings as a starting corpus instead.
//
// Usage: slice_reader_fuzz_driver [--seconds N] [--write-seeds DIR]

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "document/format/native_container.h"
#include "document/format/native_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using tamsel::format::Bytes;
using namespace tamsel::format;

DocFileV70 seed_record() {
  DocFileV70 rec;
  DocFile& d = rec.doc;
  d.width = 300;
  d.height = 20;
  d.active_layer = 2;
  d.layers.push_back({1, "Ink", 3, 0.5f, true, {Bytes{1, 0, 0, 1, 0, 9, 8, 7, 6}, std::nullopt}});
  d.layers.push_back({2, "Paper", 0, 1, false, {std::nullopt, std::nullopt}});
  d.history.undo_edits.push_back(TilesChanged{1, {{0, Bytes{1, 2}}, {1, std::nullopt}}});
  d.history.redo_edits.push_back(LayerRemoved{1, d.layers[1]});
  d.groups.push_back({10, "Folder", 0, 1, true, {1}});
  d.masks.push_back({2, true, {Bytes{3}, std::nullopt}});
  d.locked_layers = {1};
  d.timeline = TimelineData{4, 24, 0, 1, {}};
  d.exposures.push_back({1, 0, 7});
  d.cels.push_back({7, {std::nullopt, std::nullopt}});
  d.layer_color_labels = {{1, 2}};
  d.guides.push_back({true, 3.5f, false});
  rec.auto_spacing = {{0, 1.5f}};
  rec.text_epochs = {{1, 1}};
  rec.folder_masks.push_back({10, true, {std::nullopt, Bytes{4}}});
  rec.key_tracks.push_back({1, 0, {{1, 0.5f, 0}}});
  rec.key_parents = {{1, 2}};
  rec.optional_color = Rgb8{1, 2, 3};
  return rec;
}

std::vector<Bytes> seeds() {
  DocFileV70 rec = seed_record();
  std::vector<Bytes> out;
  for (uint32_t v : {29u, 31u, 44u, 63u, 70u}) {
    rec.doc.format_version = v;
    out.push_back(*encode_document_raw_stream(rec, v, uint64_t{1} << 26));
  }
  out.push_back(*write_native_container(rec, std::nullopt));
  for (uint32_t v : {38u, 70u}) {
    rec.doc.format_version = v;
    Bytes slice = {static_cast<uint8_t>(v - 29)};
    const Bytes body = encode_to_bytes(rec, WireContext{v});
    slice.insert(slice.end(), body.begin(), body.end());
    out.push_back(slice);
  }
  return out;
}

Bytes mutate(Bytes b, const std::vector<Bytes>& pool, std::mt19937_64& rng) {
  const int edits = 1 + static_cast<int>(rng() % 6);
  for (int i = 0; i < edits; ++i) {
    if (b.empty()) b.push_back(0);
    const size_t at = rng() % b.size();
    switch (rng() % 7) {
      case 0: b[at] = static_cast<uint8_t>(rng()); break;
      case 1: b[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
      case 2: b.resize(at); break;
      case 3:  // a count or length turned huge or small
        for (size_t k = 0; k < 8 && at + k < b.size(); ++k)
          b[at + k] = (rng() % 2) ? 0xff : static_cast<uint8_t>(rng() % 3);
        break;
      case 4: b.erase(b.begin() + static_cast<ptrdiff_t>(at),
                      b.begin() + static_cast<ptrdiff_t>(std::min(b.size(), at + 1 + rng() % 16)));
        break;
      case 5: {  // repeat a stretch
        const size_t len = std::min(b.size() - at, size_t{1} + rng() % 32);
        Bytes piece(b.begin() + static_cast<ptrdiff_t>(at),
                    b.begin() + static_cast<ptrdiff_t>(at + len));
        b.insert(b.begin() + static_cast<ptrdiff_t>(at), piece.begin(), piece.end());
        break;
      }
      default: {  // splice the tail of another seed
        const Bytes& o = pool[rng() % pool.size()];
        const size_t from = rng() % (o.size() + 1);
        b.resize(at);
        b.insert(b.end(), o.begin() + static_cast<ptrdiff_t>(from), o.end());
      }
    }
  }
  return b;
}

std::string outcome(const tamsel::Result<DecodedNativeDocument>& r) {
  return r ? "ok " + std::to_string(r->stored_version) : r.error().message;
}

// The memory and file readers must agree on every input.
bool readers_agree(const Bytes& input) {
  const int fd = ::memfd_create("fuzz_input", MFD_CLOEXEC);
  if (fd < 0) return true;  // no memfd: nothing to compare against
  if (!input.empty() &&
      ::write(fd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    ::close(fd);
    return true;
  }
  ::lseek(fd, 0, SEEK_SET);
  const std::string file = outcome(read_native_document_from_file(fd, input.size()));
  const std::string mem = outcome(read_native_document_from_memory(input, input.size()));
  if (file == mem) return true;
  std::fprintf(stderr, "readers disagree: memory \"%s\", file \"%s\"\n", mem.c_str(),
               file.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10;
  const char* seed_dir = nullptr;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
    else if (std::strcmp(argv[i], "--write-seeds") == 0) seed_dir = argv[i + 1];
  }
  const std::vector<Bytes> pool = seeds();
  if (seed_dir) {
    std::filesystem::create_directories(seed_dir);
    for (size_t i = 0; i < pool.size(); ++i) {
      const auto path = std::filesystem::path(seed_dir) / ("seed_" + std::to_string(i));
      FILE* f = std::fopen(path.c_str(), "wb");
      if (!f) return 1;
      std::fwrite(pool[i].data(), 1, pool[i].size(), f);
      std::fclose(f);
    }
    return 0;
  }
  for (const Bytes& s : pool) LLVMFuzzerTestOneInput(s.data(), s.size());
  std::mt19937_64 rng(20261217);
  const auto start = std::chrono::steady_clock::now();
  const auto budget = std::chrono::duration<double>(seconds);
  uint64_t runs = 0;
  while (std::chrono::steady_clock::now() - start < budget) {
    for (int k = 0; k < 64; ++k, ++runs) {
      const Bytes input = mutate(pool[rng() % pool.size()], pool, rng);
      LLVMFuzzerTestOneInput(input.data(), input.size());
      if (k % 16 == 0 && !readers_agree(input)) return 1;
    }
  }
  std::printf("%llu inputs, no fault\n", static_cast<unsigned long long>(runs));
  return 0;
}
