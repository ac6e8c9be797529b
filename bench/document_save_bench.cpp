// Saving and opening a large raster document through files: 8192x8192, 8
// layers, half the tile slots empty and the rest packed from painted-looking
// pixels (hard-edged strokes, soft gradients and noisy texture). Each save is
// the whole path: record to container (or raw stream), staged file beside the
// destination, read-back check, fsync and rename; each open reads the file
// and decodes it to the version-70 record. memcpy and write+fsync of the same
// bytes run beside them as the floor.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "document/format/document_save.h"
#include "document/format/native_container.h"
#include "document/format/raw_stream_writer.h"
#include "document/tile.h"
#include "platform/staging_file.h"

namespace tf = tamsel::format;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kSide = 8192;

// Pixels of one tile in the style `kind` picks, varied by `seed`.
std::vector<uint8_t> painted_tile(int kind, uint32_t seed) {
  std::vector<uint8_t> px(tamsel::document::kTileBytes, 0);
  uint32_t rng = seed * 2654435761u + 1;
  const auto next = [&] { return rng = rng * 1664525u + 1013904223u; };
  for (uint32_t y = 0; y < 256; ++y) {
    for (uint32_t x = 0; x < 256; ++x) {
      uint8_t* p = &px[(y * 256 + x) * 4];
      switch (kind) {
        case 0: {  // ink strokes on transparent paper
          const bool ink = ((x + seed) / 24 + y / 40) % 5 == 0 || (x * 3 + y + seed) % 97 < 4;
          if (ink) p[0] = 20, p[1] = 24, p[2] = 40, p[3] = 255;
          break;
        }
        case 1: {  // a flat colour wash with a soft vertical gradient
          p[0] = static_cast<uint8_t>(180 + y / 8), p[1] = 120, p[2] = static_cast<uint8_t>(60 + seed % 64);
          p[3] = 255;
          break;
        }
        default: {  // textured paint: every pixel differs
          const uint32_t r = next();
          p[0] = static_cast<uint8_t>(x + (r & 15)), p[1] = static_cast<uint8_t>(y + (r >> 4 & 15));
          p[2] = static_cast<uint8_t>((x ^ y) + (r >> 8 & 7)), p[3] = 255;
        }
      }
    }
  }
  return px;
}

tf::DocFileV70 make_document() {
  tf::DocFileV70 rec;
  rec.doc.width = rec.doc.height = kSide;
  const uint64_t slots = tf::tile_slot_count(kSide, kSide);
  // A small palette of packed tiles; their bodies are copied into the slots
  // as a painting's would be.
  std::vector<tf::Bytes> packed;
  for (uint32_t i = 0; i < 12; ++i) packed.push_back(tamsel::document::pack_tile_rle(painted_tile(i % 3, i)));
  for (uint64_t id = 1; id <= 8; ++id) {
    tf::LayerData l;
    l.id = id;
    l.name = "Layer " + std::to_string(id);
    l.tiles.resize(slots);
    for (uint64_t s = id % 2; s < slots; s += 2) l.tiles[s] = packed[(s * 7 + id) % packed.size()];
    rec.doc.layers.push_back(std::move(l));
  }
  return rec;
}

const tf::DocFileV70& document() {
  static const tf::DocFileV70 rec = make_document();
  return rec;
}

fs::path bench_dir() {
  static const fs::path dir = [] {
    const char* t = std::getenv("TMPDIR");
    fs::path d = fs::path(t ? t : "/tmp") / ("tamsel-save-bench-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

const tf::Bytes& container_bytes() {
  static const tf::Bytes b = std::get<tf::NativeContainer>(
      *tf::build_native_save_bytes(document(), std::nullopt, false)).bytes;
  return b;
}

// The whole file in one buffer of its size, as the open path reads it.
tf::Bytes read_file(const fs::path& p) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  tf::Bytes out(static_cast<size_t>(::lseek(fd, 0, SEEK_END)));
  size_t off = 0;
  while (off < out.size()) {
    const ssize_t n = ::pread(fd, out.data() + off, out.size() - off, static_cast<off_t>(off));
    if (n <= 0) break;
    off += static_cast<size_t>(n);
  }
  ::close(fd);
  out.resize(off);
  return out;
}

void BM_SaveContainer(benchmark::State& st) {
  const fs::path dest = bench_dir() / "doc.tamsel";
  for (auto _ : st) {
    st.PauseTiming();
    tf::DocFileV70 rec = document();  // the save takes the record over
    st.ResumeTiming();
    auto bytes = tf::build_native_save_bytes(std::move(rec), std::nullopt, false);
    auto saved = tf::write_native_document_file(dest, *bytes);
    if (!saved) st.SkipWithError(saved.error().message.c_str());
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * container_bytes().size()));
}

void BM_SaveRawStream(benchmark::State& st) {
  const fs::path dest = bench_dir() / "doc-raw.tamsel";
  for (auto _ : st) {
    st.PauseTiming();
    tf::DocFileV70 rec = document();
    st.ResumeTiming();
    auto bytes = tf::build_native_save_bytes(std::move(rec), std::nullopt, true);
    auto saved = tf::write_native_document_file(dest, *bytes);
    if (!saved) st.SkipWithError(saved.error().message.c_str());
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * container_bytes().size()));
}

void BM_OpenContainer(benchmark::State& st) {
  const fs::path path = bench_dir() / "open.tamsel";
  (void)tf::write_native_document_file(path, tf::NativeContainer{container_bytes()});
  for (auto _ : st) {
    const tf::Bytes file = read_file(path);
    auto stream = tf::read_native_container_stream(file);
    if (!stream) st.SkipWithError(stream.error().message.c_str());
    auto rec = tf::decode_slice<tf::DocFileV70>(std::span(stream->raw_stream).subspan(8));
    benchmark::DoNotOptimize(rec.ok());
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * container_bytes().size()));
}

void BM_OpenRawStream(benchmark::State& st) {
  const fs::path path = bench_dir() / "open-raw.tamsel";
  (void)tf::write_native_document_file(path, tf::build_classic_payload(document()));
  for (auto _ : st) {
    const tf::Bytes file = read_file(path);
    uint32_t version;
    std::memcpy(&version, file.data() + 8, 4);
    auto rec = tf::decode_slice<tf::DocFileV70>(std::span(file).subspan(8), tf::WireContext{version});
    benchmark::DoNotOptimize(rec.ok());
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * container_bytes().size()));
}

void BM_Memcpy(benchmark::State& st) {
  const tf::Bytes& b = container_bytes();
  tf::Bytes dst(b.size());
  for (auto _ : st) {
    std::memcpy(dst.data(), b.data(), b.size());
    benchmark::DoNotOptimize(dst.data());
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * b.size()));
  st.counters["container_MiB"] = static_cast<double>(b.size()) / 1048576.0;
}

void BM_WriteFsync(benchmark::State& st) {
  const tf::Bytes& b = container_bytes();
  const fs::path path = bench_dir() / "plain.bin";
  for (auto _ : st) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    (void)tamsel::platform::write_all(
        fd, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    ::fsync(fd);
    ::close(fd);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * b.size()));
}

}  // namespace

BENCHMARK(BM_SaveContainer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveRawStream)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenContainer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenRawStream)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteFsync)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(bench_dir(), ec);
  return 0;
}
