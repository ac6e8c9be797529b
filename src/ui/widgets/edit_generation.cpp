#include "ui/widgets/edit_generation.h"

namespace tamsel::ui {

namespace {
struct EditGeneration {
  std::uint64_t value = 0;
};
}  // namespace

std::uint64_t read_edit_generation(Context& ctx) {
  const EditGeneration* g = ctx.memory().get<EditGeneration>(kEditGenerationMemoryId);
  return g ? g->value : 0;
}

void bump_edit_generation(Context& ctx) {
  EditGeneration& g = ctx.memory().get_or_insert(kEditGenerationMemoryId, EditGeneration{});
  ++g.value;
}

}  // namespace tamsel::ui
