// Throughput of the record codec and the container on a large raster
// document (8 layers, half the tile slots empty, the rest half run-length and
// half raw tiles), beside memcpy and write+fsync of the same bytes.

#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "document/format/native_container.h"
#include "platform/staging_file.h"

namespace tf = tamsel::format;

namespace {

tf::DocFileV70 make_document(uint32_t side) {
  tf::DocFileV70 rec;
  rec.doc.width = rec.doc.height = side;
  const uint64_t slots = tf::tile_slot_count(side, side);
  tf::Bytes raw(262'145, 0x40);
  raw[0] = 0;
  const tf::Bytes rle = {1, 0, 0, 1, 0, 0x10, 0x20, 0x30, 0xff};
  for (uint64_t id = 1; id <= 8; ++id) {
    tf::LayerData l;
    l.id = id;
    l.name = "Layer " + std::to_string(id);
    l.tiles.resize(slots);
    for (uint64_t s = 0; s < slots; s += 2) l.tiles[s] = (s / 2) % 2 ? rle : raw;
    rec.doc.layers.push_back(std::move(l));
  }
  return rec;
}

const tf::DocFileV70& document() {
  static const tf::DocFileV70 rec = make_document(8192);
  return rec;
}

const tf::Bytes& raw_stream() {
  static const tf::Bytes b = [] {
    tf::Bytes out(tf::kStreamMarker.begin(), tf::kStreamMarker.end());
    (void)tf::reencode_container_as_raw_stream(out, document());
    return out;
  }();
  return b;
}

void BM_EncodeRawStream(benchmark::State& st) {
  for (auto _ : st) {
    tf::Bytes out;
    out.reserve(raw_stream().size());
    (void)tf::reencode_container_as_raw_stream(out, document());
    benchmark::DoNotOptimize(out.data());
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * raw_stream().size()));
}

void BM_DecodeFromMemory(benchmark::State& st) {
  const tf::Bytes& b = raw_stream();
  for (auto _ : st) {
    auto r = tf::decode_slice<tf::DocFileV70>(std::span(b).subspan(8));
    benchmark::DoNotOptimize(r.ok());
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * b.size()));
}

void BM_DecodeFromFile(benchmark::State& st) {
  const tf::Bytes& b = raw_stream();
  const int fd = memfd_create("bench", 0);
  if (::write(fd, b.data(), b.size()) != static_cast<ssize_t>(b.size())) st.SkipWithError("write");
  for (auto _ : st) {
    ::lseek(fd, 8, SEEK_SET);
    tf::FileSource src(fd);
    tf::RecordReader r({}, &src, b.size() - 8);
    auto d = tf::decode_record<tf::DocFileV70>(r);
    benchmark::DoNotOptimize(d.ok());
  }
  ::close(fd);
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * b.size()));
}

void BM_WriteContainer(benchmark::State& st) {
  tf::DocFileV70 rec = document();
  for (auto _ : st) {
    auto zip = tf::write_native_container(rec, std::nullopt);
    benchmark::DoNotOptimize(zip.ok());
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * raw_stream().size()));
}

void BM_ReadContainer(benchmark::State& st) {
  tf::DocFileV70 rec = document();
  const tf::Bytes zip = *tf::write_native_container(rec, std::nullopt);
  for (auto _ : st) {
    auto r = tf::read_native_container_stream(zip);
    benchmark::DoNotOptimize(r.ok());
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * zip.size()));
}

void BM_Memcpy(benchmark::State& st) {
  const tf::Bytes& b = raw_stream();
  tf::Bytes dst(b.size());
  for (auto _ : st) {
    std::memcpy(dst.data(), b.data(), b.size());
    benchmark::DoNotOptimize(dst.data());
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * b.size()));
}

void BM_WriteFsync(benchmark::State& st) {
  const tf::Bytes& b = raw_stream();
  char path[] = "/tmp/tamsel-bench-XXXXXX";
  const int fd = mkstemp(path);
  ::unlink(path);
  for (auto _ : st) {
    ::ftruncate(fd, 0);
    ::lseek(fd, 0, SEEK_SET);
    (void)tamsel::platform::write_all(
        fd, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    ::fsync(fd);
  }
  ::close(fd);
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * b.size()));
}

}  // namespace

BENCHMARK(BM_EncodeRawStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteContainer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadContainer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFsync)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
