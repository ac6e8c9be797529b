// The Open dialog's arguments and the reading of its answer.

#include "platform/file_dialog.h"

#include <gtest/gtest.h>

namespace tamsel::platform {
namespace {

TEST(FileDialog, ArgumentsCarryTitleFolderChoiceAndBothCasesOfEachExtension) {
  OpenFileDialogRequest request;
  request.title = "Add brush tips";
  request.filters = {{"Image", {"png", "jpg"}}, {"Raw", {"a1"}}};
  request.start_folder = "/home/ann/My Pictures";
  request.several = true;
  EXPECT_EQ(open_file_dialog_argv(request),
            (std::vector<std::string>{"zenity", "--file-selection", "--title=Add brush tips",
                                      "--filename=/home/ann/My Pictures/", "--multiple", "--separator=\n",
                                      "--file-filter=Image | *.png *.PNG *.jpg *.JPG", "--file-filter=Raw | *.a1 *.A1"}));
  request.several = false;
  request.start_folder.clear();
  request.filters.clear();
  EXPECT_EQ(open_file_dialog_argv(request),
            (std::vector<std::string>{"zenity", "--file-selection", "--title=Add brush tips"}));
}

TEST(FileDialog, AnswerIsOnePathALine) {
  using Paths = std::vector<std::filesystem::path>;
  EXPECT_EQ(parse_open_file_dialog_output("/a/b c.png\n/d|e.png\n", true), (Paths{"/a/b c.png", "/d|e.png"}));
  EXPECT_EQ(parse_open_file_dialog_output("/a.gpl\n/b.gpl\n", false), (Paths{"/a.gpl"}));
  EXPECT_EQ(parse_open_file_dialog_output("\n", true), Paths{});
  EXPECT_EQ(parse_open_file_dialog_output("/x.png", true), (Paths{"/x.png"}));
}

}  // namespace
}  // namespace tamsel::platform
