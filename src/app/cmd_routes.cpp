#include "app/cmd_routes.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace tamsel::app {

namespace {

using CodeRange = std::pair<std::uint16_t, std::uint16_t>;  // inclusive

struct FamilyRanges {
  CommandFamily family;
  std::initializer_list<CodeRange> ranges;
};

// The code ranges of each family, in chain order.
const FamilyRanges kRouteFamilyRanges[] = {
    {CommandFamily::file, {{0, 19}, {50, 68}, {81, 81}, {97, 98}, {507, 509}, {535, 540}, {607, 609}}},
    {CommandFamily::book, {{20, 49}, {652, 652}}},
    {CommandFamily::layer,
     {{69, 80}, {82, 96}, {102, 122}, {124, 128}, {338, 339}, {491, 502}, {529, 532}, {672, 692}}},
    {CommandFamily::vector, {{129, 208}, {210, 251}, {349, 364}, {610, 612}}},
    {CommandFamily::palette, {{252, 259}}},
    {CommandFamily::brush_setting, {{260, 273}, {280, 306}, {310, 313}}},
    {CommandFamily::theme_symmetry, {{307, 309}, {451, 451}, {464, 467}}},
    {CommandFamily::ruler_guide, {{413, 414}, {452, 454}, {468, 484}}},
    {CommandFamily::brush_preset, {{274, 279}, {314, 330}}},
    {CommandFamily::help, {{427, 437}, {441, 441}, {446, 447}, {626, 637}}},
    {CommandFamily::edit, {{331, 337}, {340, 343}, {345, 348}, {365, 406}}},
    {CommandFamily::image,
     {{99, 101}, {123, 123}, {209, 209}, {344, 344}, {407, 412}, {415, 426}, {448, 450}, {455, 463}, {485, 490},
      {503, 506}, {599, 606}, {613, 625}, {638, 651}, {653, 671}, {693, 700}}},
    {CommandFamily::animation, {{510, 528}, {533, 534}, {541, 598}}},
};

constexpr std::uint8_t kRouteNoOwner = 0xFF;

// One byte per code: its family, or kRouteNoOwner.
std::array<std::uint8_t, kLastCommandCode + 1> build_route_owner_table() {
  std::array<std::uint8_t, kLastCommandCode + 1> table{};
  table.fill(kRouteNoOwner);
  for (const FamilyRanges& f : kRouteFamilyRanges) {
    for (const auto& [first, last] : f.ranges) {
      for (std::uint32_t c = first; c <= last; ++c) table[c] = static_cast<std::uint8_t>(f.family);
    }
  }
  return table;
}

const std::array<std::uint8_t, kLastCommandCode + 1>& route_owner_table() {
  static const auto table = build_route_owner_table();
  return table;
}

bool route_code_in(std::uint16_t code, std::initializer_list<std::uint16_t> codes) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace

std::optional<CommandFamily> command_owner(std::uint16_t code) {
  if (code > kLastCommandCode) return std::nullopt;
  const std::uint8_t owner = route_owner_table()[code];
  if (owner == kRouteNoOwner) return std::nullopt;
  return static_cast<CommandFamily>(owner);
}

std::string_view command_family_name(CommandFamily family) {
  switch (family) {
    case CommandFamily::file: return "file";
    case CommandFamily::book: return "book";
    case CommandFamily::layer: return "layer";
    case CommandFamily::vector: return "vector";
    case CommandFamily::palette: return "palette";
    case CommandFamily::brush_setting: return "brush_setting";
    case CommandFamily::theme_symmetry: return "theme_symmetry";
    case CommandFamily::ruler_guide: return "ruler_guide";
    case CommandFamily::brush_preset: return "brush_preset";
    case CommandFamily::help: return "help";
    case CommandFamily::edit: return "edit";
    case CommandFamily::image: return "image";
    case CommandFamily::animation: return "animation";
  }
  return "?";
}

bool blocked_during_gesture(std::uint16_t code) {
  return route_code_in(code, {69,  70,  72,  73,  74,  75,  77,  78,  79,  102, 103, 104, 114, 115, 117, 118,
                              126, 127, 128, 203, 367, 368, 407, 491, 492, 493, 495, 496, 497, 498, 532, 661,
                              662, 663, 671, 672, 673, 674, 676});
}

bool refused_while_book_open(std::uint16_t code) {
  return route_code_in(code, {0, 1, 2, 5, 6, 7, 9, 485, 488, 489, 508});
}

bool resizes_book_page(std::uint16_t code) { return code == 374 || code == 613 || code == 614; }

}  // namespace tamsel::app
