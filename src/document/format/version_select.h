#pragma once
// The format version of a raw-stream save: the oldest native layout that can
// carry everything the document uses. The content alone decides it; nothing
// asks for a newer version. A container's manifest never passes through here
// (it is always version 70).
//
// Threading: pure functions on the caller's thread.

#include <cstdint>

#include "document/format/doc_records.h"

namespace tamsel::format {

// The oldest version a raw stream is written in. The content alone would
// choose from 24 on, but this build reads the flat layouts before 29 not yet,
// and a save must never write a file that this build refuses to open; a
// version below the floor is written as the floor, whose layout holds the
// same content (the fields it adds are written empty).
inline constexpr uint32_t kOldestWrittenVersion = kOldestReadableFormatVersion;

// A document in the layout of one format version. The record is the version-70
// record with `doc.format_version` set to `version`; the writer stops after the
// last section of that version. Every section beyond it is empty.
struct VersionedDocument {
  uint32_t version = kCurrentFormatVersion;
  DocFileV70 record;
};

// The oldest version that holds an adjustment of this kind (0..20): 26, 32, 33,
// 34, 35, 41 or 65. Kinds outside the table count as 65.
uint32_t adjustment_kind_min_version(uint32_t kind);

// The highest adjustment_kind_min_version over the document's adjustments; 26
// without adjustments.
uint32_t adjustment_version(const DocFile& doc);

// The oldest version whose layout carries everything this record uses (24..70).
uint32_t select_raw_stream_version(const DocFileV70& record);

// Chooses the version (never below kOldestWrittenVersion), writes it into field 1 and releases what the chosen
// layout does not hold (of the advanced-object section, below 61, its scalar
// values). Lists move; nothing is copied. Cannot fail.
VersionedDocument encode_version_wrappers(DocFileV70 record);

}  // namespace tamsel::format
