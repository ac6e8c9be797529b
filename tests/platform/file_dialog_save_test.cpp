// The Save dialog's arguments: the offered name inside the start folder, the
// filters in both letter cases, and no question about replacing a file.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/file_dialog.h"

namespace tamsel::platform {
namespace {

TEST(SaveFileDialog, ArgumentsOfferTheNameInTheFolderWithTheFilter) {
  SaveFileDialogRequest request;
  request.title = "Export Original";
  request.file_name = "Scan.TIFF";
  request.filters = {{"Original file", {"tiff"}}};
  request.start_folder = "/home/someone";
  const std::vector<std::string> argv = save_file_dialog_argv(request);
  const std::vector<std::string> want = {"zenity",
                                         "--file-selection",
                                         "--save",
                                         "--title=Export Original",
                                         "--filename=/home/someone/Scan.TIFF",
                                         "--file-filter=Original file | *.tiff *.TIFF"};
  EXPECT_EQ(argv, want);
  EXPECT_EQ(std::count(argv.begin(), argv.end(), "--confirm-overwrite"), 0);
}

}  // namespace
}  // namespace tamsel::platform
