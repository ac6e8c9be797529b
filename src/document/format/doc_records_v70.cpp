// The version-70 record's codec and special members, compiled once here (it is
// the largest instantiation of the field lists; see TAMSEL_COMPILED_RECORD).
#include "document/format/doc_records.h"

namespace tamsel::format {

TAMSEL_DEFINE_RECORD_SPECIAL_MEMBERS(DocFileV70)
TAMSEL_DEFINE_COMPILED_RECORD(DocFileV70)

}  // namespace tamsel::format
