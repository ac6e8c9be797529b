#include "document/selection_channels.h"

#include <algorithm>
#include <limits>
#include <new>
#include <string_view>
#include <unordered_set>

namespace tamsel::document {
namespace {

Error limit_error(std::string text) { return make_error(ErrorCode::limit, std::move(text)); }

std::string channel_limit_text() {
  return "Selection channels exceed the " + std::to_string(kMaxSelectionChannels) +
         " channel limit.";
}
std::string combined_limit_text() {
  return "Selection channels exceed the " +
         std::to_string(kMaxSelectionChannelTotalBytes / (1024 * 1024)) +
         " MiB combined memory limit. Delete unused channels or reduce the canvas size first.";
}
constexpr const char* kDuplicateText = "Selection channels contain a duplicate ID.";
constexpr const char* kDimensionsText =
    "A selection channel has unsupported dimensions (maximum 256 MiB per channel).";
constexpr const char* kMaskLengthText = "A selection channel's mask does not match its dimensions.";

std::uint64_t mask_pixel_count(std::uint32_t w, std::uint32_t h) {
  return static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
}
bool size_in_range(std::uint64_t pixels) {
  return pixels >= 1 && pixels <= kMaxSelectionChannelPixels;
}

// The running step-1 checks: count, unique id, size and combined total.
class LimitWalker {
 public:
  Status add(std::uint64_t id, std::uint64_t pixels) {
    if (ids_.size() >= kMaxSelectionChannels) return limit_error(channel_limit_text());
    if (ids_.contains(id)) return make_error(ErrorCode::invalid, kDuplicateText);
    if (!size_in_range(pixels)) return limit_error(kDimensionsText);
    total_ += pixels;  // each term is at most 2^28 and there are at most 1024: no overflow
    if (total_ > kMaxSelectionChannelTotalBytes) return limit_error(combined_limit_text());
    ids_.insert(id);
    return ok_status();
  }

 private:
  std::unordered_set<std::uint64_t> ids_;
  std::uint64_t total_ = 0;
};

Status check_limits(std::span<const SelectionChannel> channels, LimitWalker& walker) {
  for (const SelectionChannel& c : channels) {
    Status s = walker.add(c.id, mask_pixel_count(c.width, c.height));
    if (!s) return s;
  }
  return ok_status();
}

}  // namespace

Status validate_selection_channels(std::span<const SelectionChannel> channels) {
  LimitWalker walker;
  Status s = check_limits(channels, walker);
  if (!s) return s;
  for (const SelectionChannel& c : channels) {
    const std::uint64_t pixels = mask_pixel_count(c.width, c.height);
    if (!size_in_range(pixels) || c.mask.size() != pixels)
      return make_error(ErrorCode::invalid, kMaskLengthText);
  }
  return ok_status();
}

Status adopt_loaded_selection_channels(std::vector<SelectionChannel>& channels,
                                       std::uint64_t& next_id,
                                       std::vector<SelectionChannel> loaded) {
  Status s = validate_selection_channels(loaded);
  if (!s) return s;  // `loaded` is released here
  std::uint64_t next = 1;
  for (const SelectionChannel& c : loaded) {
    const std::uint64_t after =
        c.id == std::numeric_limits<std::uint64_t>::max() ? c.id : c.id + 1;
    next = std::max(next, after);
  }
  next_id = next;
  channels = std::move(loaded);
  return ok_status();
}

Result<std::uint64_t> allocate_selection_channel_id(std::span<const SelectionChannel> channels,
                                                    std::uint64_t next_id, std::uint32_t width,
                                                    std::uint32_t height) {
  std::uint64_t candidate = next_id == 0 ? 1 : next_id;
  std::unordered_set<std::uint64_t> used;
  for (const SelectionChannel& c : channels) used.insert(c.id);
  std::size_t advances = 0;
  while (used.contains(candidate)) {
    if (advances > channels.size())
      return make_error(ErrorCode::limit, "No unused selection channel ID is available.");
    ++advances;
    candidate = candidate == std::numeric_limits<std::uint64_t>::max() ? 1 : candidate + 1;
  }
  LimitWalker walker;
  Status s = check_limits(channels, walker);
  if (s) s = walker.add(candidate, mask_pixel_count(width, height));
  if (!s) return s.error();
  return candidate;
}

Status insert_selection_channel(std::vector<SelectionChannel>& channels, std::uint64_t& next_id,
                                SelectionChannel channel, std::size_t position) {
  LimitWalker walker;
  Status s = check_limits(channels, walker);
  const std::uint64_t pixels = mask_pixel_count(channel.width, channel.height);
  if (s) s = walker.add(channel.id, pixels);
  if (!s) return s;
  if (!size_in_range(pixels)) return limit_error(kDimensionsText);
  if (channel.mask.size() != pixels)
    return make_error(ErrorCode::invalid, "Selection channel mask dimensions do not match.");
  const std::uint64_t id = channel.id;
  const std::size_t at = std::min(position, channels.size());
  channels.insert(channels.begin() + static_cast<std::ptrdiff_t>(at), std::move(channel));
  const std::uint64_t after = id == std::numeric_limits<std::uint64_t>::max() ? id : id + 1;
  next_id = std::max(next_id, after);
  return ok_status();
}

namespace {

// The N of a name "Channel N" (see `next_selection_channel_name`), or none.
std::optional<std::uint64_t> selection_channel_number(std::string_view name) {
  constexpr std::string_view kPrefix = "Channel ";
  if (!name.starts_with(kPrefix)) return std::nullopt;
  std::string_view rest = name.substr(kPrefix.size());
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!rest.empty() && space(rest.front())) rest.remove_prefix(1);
  while (!rest.empty() && space(rest.back())) rest.remove_suffix(1);
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (const char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    if (__builtin_mul_overflow(n, std::uint64_t{10}, &n) ||
        __builtin_add_overflow(n, static_cast<std::uint64_t>(c - '0'), &n)) {
      return std::nullopt;
    }
  }
  return n;
}

}  // namespace

std::string next_selection_channel_name(std::span<const SelectionChannel> channels) {
  std::optional<std::uint64_t> largest;
  for (const SelectionChannel& c : channels) {
    if (const auto n = selection_channel_number(c.name); n && (!largest || *n > *largest)) largest = n;
  }
  std::uint64_t next = 1;
  if (largest) next = *largest == std::numeric_limits<std::uint64_t>::max() ? *largest : *largest + 1;
  return "Channel " + std::to_string(next);
}

Result<std::uint64_t> add_selection_channel(std::vector<SelectionChannel>& channels, std::uint64_t& next_id,
                                            std::uint32_t width, std::uint32_t height, std::string name,
                                            std::vector<std::uint8_t> mask) {
  auto id = allocate_selection_channel_id(channels, next_id, width, height);
  if (!id) return id.error();
  const std::uint64_t pixels = mask_pixel_count(width, height);
  if (!size_in_range(pixels)) return limit_error(kDimensionsText);
  if (mask.size() != pixels) {
    return make_error(ErrorCode::invalid, "Selection channel mask dimensions do not match.");
  }
  try {
    channels.reserve(channels.size() + 1);
  } catch (const std::bad_alloc&) {
    return make_error(ErrorCode::limit, "Not enough memory for selection channels.");
  }
  channels.push_back({std::move(name), std::move(mask), *id, width, height});
  next_id = *id == std::numeric_limits<std::uint64_t>::max() ? 1 : *id + 1;
  return *id;
}

std::vector<std::uint8_t> selection_channel_plane(const SelectionChannel& c, std::uint32_t canvas_width,
                                                  std::uint32_t canvas_height) {
  if (c.width == canvas_width && c.height == canvas_height) return c.mask;
  std::vector<std::uint8_t> plane(mask_pixel_count(canvas_width, canvas_height), 0);
  const std::uint32_t rows = std::min(canvas_height, c.height), cols = std::min(canvas_width, c.width);
  if (c.mask.size() < mask_pixel_count(c.width, c.height)) return plane;
  for (std::uint32_t r = 0; r < rows; ++r) {
    std::copy_n(c.mask.begin() + static_cast<std::ptrdiff_t>(std::uint64_t{r} * c.width), cols,
                plane.begin() + static_cast<std::ptrdiff_t>(std::uint64_t{r} * canvas_width));
  }
  return plane;
}

std::vector<std::uint8_t> pack_bytes_rle(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> out;
  out.reserve(64);
  const std::size_t n = bytes.size();
  auto three_equal_at = [&](std::size_t p) {
    return p + 2 < n && bytes[p] == bytes[p + 1] && bytes[p] == bytes[p + 2];
  };
  std::size_t i = 0;
  while (i < n) {
    std::size_t run = 1;
    while (run < 130 && i + run < n && bytes[i + run] == bytes[i]) ++run;
    if (run >= 3) {
      out.push_back(static_cast<std::uint8_t>(run + 125));
      out.push_back(bytes[i]);
      i += run;
      continue;
    }
    std::size_t len = 1;
    while (len < 128 && i + len < n && !three_equal_at(i + len)) ++len;
    out.push_back(static_cast<std::uint8_t>(len - 1));
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i),
               bytes.begin() + static_cast<std::ptrdiff_t>(i + len));
    i += len;
  }
  return out;
}

bool rle_decodes_to(std::span<const std::uint8_t> packed, std::uint64_t expected) {
  std::uint64_t total = 0;
  std::size_t p = 0;
  while (p < packed.size()) {
    const std::uint8_t c = packed[p++];
    std::uint64_t produced;
    if (c < 128) {
      produced = static_cast<std::uint64_t>(c) + 1;
      if (packed.size() - p < produced) return false;
      p += produced;
    } else {
      if (p >= packed.size()) return false;
      produced = static_cast<std::uint64_t>(c) - 125;
      ++p;
    }
    if (produced > expected - total) return false;
    total += produced;
  }
  return total == expected;
}

std::optional<std::vector<std::uint8_t>> unpack_bytes_rle(std::span<const std::uint8_t> packed,
                                                          std::uint64_t expected) {
  if (expected > kMaxSelectionChannelPixels) return std::nullopt;
  if (!rle_decodes_to(packed, expected)) return std::nullopt;
  std::vector<std::uint8_t> out;
  try {
    out.resize(static_cast<std::size_t>(expected));
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  std::size_t p = 0;
  std::size_t o = 0;
  while (p < packed.size()) {
    const std::uint8_t c = packed[p++];
    if (c < 128) {
      const std::size_t len = static_cast<std::size_t>(c) + 1;
      std::copy_n(packed.begin() + static_cast<std::ptrdiff_t>(p), len, out.begin() + static_cast<std::ptrdiff_t>(o));
      p += len;
      o += len;
    } else {
      const std::size_t len = static_cast<std::size_t>(c) - 125;
      std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(o), len, packed[p++]);
      o += len;
    }
  }
  return out;
}

Result<SelectionChannelRestorePlan> plan_selection_channel_restore(
    std::span<const SelectionChannelChange> changes, std::span<const SelectionChannel> current) {
  SelectionChannelRestorePlan plan;
  if (changes.empty()) return plan;
  Status s = validate_selection_channels(current);
  if (!s) return s.error();

  struct Slot {
    std::uint64_t id;
    std::uint64_t pixels;
  };
  std::vector<Slot> sim;
  sim.reserve(current.size());
  for (const SelectionChannel& c : current) sim.push_back({c.id, mask_pixel_count(c.width, c.height)});
  plan.max_count = sim.size();

  std::vector<const PackedSelectionChannel*> collected;
  for (const SelectionChannelChange& change : changes) {
    if (change.canvas_snapshot)
      return make_error(ErrorCode::unsupported,
                        "Cannot restore a canvas resize nested inside another history operation.");
    if (change.stored == nullptr) {
      auto it = std::find_if(sim.begin(), sim.end(),
                             [&](const Slot& slot) { return slot.id == change.id; });
      if (it == sim.end())
        return make_error(ErrorCode::not_found,
                          "The selection channel needed by this history entry is missing.");
      sim.erase(it);
      continue;
    }
    LimitWalker walker;
    for (const Slot& slot : sim) {
      Status w = walker.add(slot.id, slot.pixels);
      if (!w) return w.error();
    }
    const std::uint64_t pixels = mask_pixel_count(change.stored->width, change.stored->height);
    Status w = walker.add(change.id, pixels);
    if (!w) return w.error();
    sim.push_back({change.id, pixels});
    plan.max_count = std::max(plan.max_count, sim.size());
    collected.push_back(change.stored);
  }

  std::uint64_t total = 0;
  for (const PackedSelectionChannel* stored : collected) {
    const std::uint64_t pixels = mask_pixel_count(stored->width, stored->height);
    if (!size_in_range(pixels)) return limit_error(kDimensionsText);
    total += pixels;
  }
  if (total > kMaxSelectionChannelTotalBytes)
    return limit_error("Selection channel history exceeds the temporary memory limit.");
  for (const PackedSelectionChannel* stored : collected) {
    if (!rle_decodes_to(stored->packed_mask, mask_pixel_count(stored->width, stored->height)))
      return make_error(ErrorCode::parse,
                        "The selection channel needed by this history entry is corrupt.");
  }
  constexpr const char* kNoMemory = "Not enough memory to restore selection channels.";
  try {
    plan.masks.reserve(collected.size());
  } catch (const std::bad_alloc&) {
    return make_error(ErrorCode::limit, kNoMemory);
  }
  for (const PackedSelectionChannel* stored : collected) {
    auto mask = unpack_bytes_rle(stored->packed_mask, mask_pixel_count(stored->width, stored->height));
    if (!mask) return make_error(ErrorCode::limit, kNoMemory);
    plan.masks.push_back(std::move(*mask));
  }
  return plan;
}

}  // namespace tamsel::document
