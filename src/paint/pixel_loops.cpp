#include "paint/pixel_loops.h"

namespace tamsel::paint {

std::size_t loop_thread_count() { return pool_thread_count(); }

bool loop_runs_on_pool(LoopRule rule, std::uint64_t size) {
  const std::uint64_t threads = loop_thread_count();
  switch (rule) {
    case LoopRule::Bytes:
      return threads >= 2 && size >= kBytesRuleMin;
    case LoopRule::Area:
      return threads >= 2 && size >= kAreaRuleMin;
    case LoopRule::Share:
      // floor(262,144 / T) is 0 beyond 262,144 threads: then always.
      return threads >= 2 && size >= kShareRuleBudget / threads;
    case LoopRule::MaskArea:
      return threads >= 2 && size >= kMaskAreaRuleMin;
    case LoopRule::Count:
      return size >= kCountRuleMin;
    case LoopRule::Always:
      return true;
  }
  return false;
}

}  // namespace tamsel::paint
