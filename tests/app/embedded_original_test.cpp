// Export Original: the offered name cleaned of what a document may smuggle
// in, the filter extension, and the write through a staging file that never
// replaces a file the user has not agreed to replace.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "app/app_state.h"
#include "app/cmd_services.h"
#include "app/command_executor.h"
#include "app/embedded_original.h"
#include "support/temp_dir.h"

namespace tamsel::app {
namespace {

namespace dm = tamsel::document;

TEST(EmbeddedOriginal, OfferedNamesAndFilterExtensions) {
  struct Case {
    std::string_view stored, offered, extension;
  };
  for (const Case c : {Case{"Scan.TIFF", "Scan.TIFF", "tiff"}, Case{"", "smart-object-original", "dat"},
                       Case{"../../etc/passwd", "etcpasswd", "dat"}, Case{"..\\x\nname.png", "xname.png", "png"},
                       Case{".hidden", "hidden", "dat"}, Case{"...", "smart-object-original", "dat"}}) {
    SCOPED_TRACE(std::string(c.stored));
    const std::string offered = clean_offered_file_name(c.stored);
    EXPECT_EQ(offered, c.offered);
    EXPECT_EQ(original_filter_extension(offered), c.extension);
  }
  EXPECT_EQ(original_filter_extension(".."), "dat");
  EXPECT_EQ(original_filter_extension("photo.JPEG"), "jpeg");
}

class SaveDialogServices : public CommandServices {
 public:
  std::optional<std::filesystem::path> answer;
  platform::SaveFileDialogRequest asked;
  Result<std::optional<std::filesystem::path>> show_save_file_dialog(
      const platform::SaveFileDialogRequest& request) override {
    asked = request;
    return answer;
  }
};

std::string read_whole(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

class ExportOriginal : public ::testing::Test {
 protected:
  void SetUp() override {
    app.autosave.tiles = &tiles;
    auto doc = dm::create_document_with_paper(tiles, 64, 64, std::nullopt);
    ASSERT_TRUE(doc.ok());
    ASSERT_TRUE(install_document(app, std::move(doc).value(), {}, 64, 64, 96.0f).ok());
    app.command_services = services;
    dm::Layer& l = app.documents.document->layers[0];
    l.embedded_file = std::make_unique<dm::EmbeddedFile>(dm::EmbeddedFile{"/tmp/.x/Scan.TIFF", {'o', 'k'}});
  }
  dm::CpuTileDevice tiles;
  AppState app;
  std::shared_ptr<SaveDialogServices> services = std::make_shared<SaveDialogServices>();
  testing::TempDir dir;
};

TEST_F(ExportOriginal, ANewFileIsWrittenAndAnExistingOneWaitsForConfirmation) {
  services->answer = dir.path() / "out.tiff";
  export_original(app);
  EXPECT_EQ(services->asked.file_name, "tmp.xScan.TIFF");
  ASSERT_EQ(services->asked.filters.size(), 1u);
  EXPECT_EQ(services->asked.filters[0].extensions, std::vector<std::string>{"tiff"});
  EXPECT_EQ(read_whole(dir.path() / "out.tiff"), "ok");
  ASSERT_TRUE(app.shell.canvas_notice);
  EXPECT_EQ(app.shell.canvas_notice->title, "Original exported");

  const auto existing = dir.path() / "keep.bin";
  std::ofstream(existing) << "old";
  services->answer = existing;
  export_original(app);
  EXPECT_EQ(read_whole(existing), "old");
  EXPECT_EQ(app.shell.dialogs.replace_prompt.kind, 12u);
  EXPECT_EQ(app.shell.dialogs.replace_prompt.path, existing.string());
  ASSERT_TRUE(app.cmd.export_original_layer);

  // Without the user's agreement a file there is never replaced.
  write_original_file(app, existing, *app.cmd.export_original_layer, false);
  EXPECT_EQ(read_whole(existing), "old");
  ASSERT_TRUE(app.notice);
  EXPECT_EQ(app.notice->title, "Export Original");
  write_original_file(app, existing, *app.cmd.export_original_layer, true);
  EXPECT_EQ(read_whole(existing), "ok");
  // No staging file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 2);
}

}  // namespace
}  // namespace tamsel::app
