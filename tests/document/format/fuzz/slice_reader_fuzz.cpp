// Fuzz entry over the record decoder: the first byte picks a format version
// and the rest is decoded as that version's record from a slice; the whole
// input is then read as a stored document from memory (framing, container
// and raw stream). Any outcome but a crash, a leak or a sanitizer report is
// acceptable.

#include <cstddef>
#include <cstdint>
#include <span>

#include "document/format/doc_records.h"
#include "document/format/native_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tamsel::format;
  const std::span<const uint8_t> input(data, size);
  if (!input.empty()) {
    const uint32_t version = 29 + input[0] % 42;
    (void)decode_slice<DocFileV70>(input.subspan(1), WireContext{version});
  }
  (void)read_native_document_from_memory(input, size);
  return 0;
}
