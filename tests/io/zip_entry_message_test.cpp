// Entry names come from the imported file: a hostile name must not add lines
// to the error text, reverse its reading order or flood it.

#include "io/zip_entry_message.h"

#include <gtest/gtest.h>

#include <string>

namespace tamsel::io {
namespace {

TEST(ZipEntryMessage, AppendsOneSanitisedLinePerEntry) {
  std::string text = "Import failed";
  append_zip_entry_message(text, "layers/0.bin", "is truncated");
  append_zip_inflate_message(text, "a\nSaved successfully\xE2\x80\xAE", "invalid stored block lengths");
  EXPECT_EQ(text,
            "Import failed\nZIP entry layers/0.bin is truncated"
            "\nZIP entry a Saved successfully failed to inflate: invalid stored block lengths");

  std::string flood;
  append_zip_entry_message(flood, std::string(100000, 'x'), "is missing");
  EXPECT_LT(flood.size(), kMaxShownZipEntryNameBytes + 32);
  EXPECT_NE(flood.find("\xE2\x80\xA6 is missing"), std::string::npos);
}

}  // namespace
}  // namespace tamsel::io
