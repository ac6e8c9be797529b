#pragma once
// The vector workspace's command table: 133 static rows in a fixed order, each
// with its id ("vector." + a snake-case name), English label (shown as it is,
// not translated), category, search keywords and availability kind. The
// rows' actions (the command each row runs) join the table with the vector
// command dispatcher.
//
// Constant data; any thread. Nothing here allocates.

#include <cstdint>
#include <span>
#include <string_view>

namespace tamsel::commands {

// What must hold before a row runs: 0 no Book open, 1 a document open, 2 to
// 19 a document and a selection of a particular kind.
using VectorAvailabilityKind = std::uint8_t;

struct VectorCommand {
  std::string_view id;
  std::string_view label;
  std::string_view category;
  std::string_view keywords;  // words separated by single blanks
  VectorAvailabilityKind availability_kind = 1;
};

inline constexpr std::size_t kVectorCommandCount = 133;

std::span<const VectorCommand, kVectorCommandCount> vector_command_table();

// The row whose id equals `id` exactly (length and bytes: no case folding,
// trimming or prefix match), or null.
const VectorCommand* find_vector_command(std::string_view id);

}  // namespace tamsel::commands
