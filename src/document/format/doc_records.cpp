#include "document/format/doc_records.h"

namespace tamsel::format {

int& scene_depth() {
  thread_local int depth = 0;
  return depth;
}

TAMSEL_DEFINE_RECORD_SPECIAL_MEMBERS(DocFile)
TAMSEL_DEFINE_COMPILED_RECORD(DocFile)

}  // namespace tamsel::format
