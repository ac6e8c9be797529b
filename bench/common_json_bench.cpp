// Parsing one JSON object of many distinct keys (the shape of an update
// manifest or a dock layout grown large), with the duplicate-key check on (the
// default every reader uses) beside the same parse with the check off. Time per
// key should stay flat as the object grows: the fitted complexity is printed
// as "BigO" and the ratio of the two rows is the check's share.
//
//   common_json_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <string>

#include "common/json.h"

namespace {

std::string object_of_distinct_keys(std::int64_t keys) {
  std::string text = "{";
  for (std::int64_t i = 0; i < keys; ++i) {
    if (i) text += ',';
    text += "\"member-" + std::to_string(i) + "\":" + std::to_string(i);
  }
  text += '}';
  return text;
}

void run_parse(benchmark::State& state, bool check_duplicates) {
  const std::string text = object_of_distinct_keys(state.range(0));
  tamsel::json::ParseOptions options;
  options.allow_duplicate_keys = !check_duplicates;
  for (auto _ : state) {
    auto value = tamsel::json::parse(text, options);
    if (!value.ok()) state.SkipWithError(value.error().message.c_str());
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.SetComplexityN(state.range(0));
}

void BM_ObjectWithDuplicateCheck(benchmark::State& state) { run_parse(state, true); }
void BM_ObjectWithoutDuplicateCheck(benchmark::State& state) { run_parse(state, false); }

// 8,192 to 131,072 keys: about 150 KB to 2.6 MB of text.
BENCHMARK(BM_ObjectWithDuplicateCheck)->RangeMultiplier(4)->Range(1 << 13, 1 << 17)->Complexity();
BENCHMARK(BM_ObjectWithoutDuplicateCheck)->RangeMultiplier(4)->Range(1 << 13, 1 << 17)->Complexity();

}  // namespace

BENCHMARK_MAIN();
