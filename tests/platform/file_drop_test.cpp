#include "platform/file_drop.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <any>
#include <fstream>

#include "platform/event_loop.h"
#include "support/temp_dir.h"

namespace tamsel::platform {
namespace {

struct DropFixture {
  testing::TempDir dir;
  std::string file_a, file_b, folder, fifo, missing, link;
  DropFixture() {
    file_a = (dir / "a.png").string();
    file_b = (dir / "b.tamsel").string();
    folder = (dir / "folder").string();
    fifo = (dir / "pipe").string();
    missing = (dir / "gone.png").string();
    std::ofstream(file_a) << "a";
    std::ofstream(file_b) << "b";
    std::filesystem::create_directory(folder);
    ::mkfifo(fifo.c_str(), 0600);
    link = (dir / "link.png").string();
    std::filesystem::create_symlink(file_a, link);
  }
};

struct DropCase {
  const char* what;
  std::vector<std::string> dropped;
  std::vector<std::string> delivered;
};

// The probe keeps regular files in their order; folders, pipes and files that
// vanished before the drop are taken out, and a drop left empty delivers
// nothing and asks for no redraw.
TEST(FileDrop, ProbeKeepsRegularFilesInOrder) {
  DropFixture f;
  const DropCase cases[] = {
      {"files and a folder", {f.file_b, f.folder, f.file_a}, {f.file_b, f.file_a}},
      {"a folder alone", {f.folder}, {}},
      {"a pipe and a vanished file", {f.fifo, f.missing, f.file_a}, {f.file_a}},
      {"a link to a file", {f.link}, {f.link}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto state = std::make_shared<SharedDropState>();
    int redraws = 0;
    FileDropTarget target(state, 1, [&] { ++redraws; });
    target.drop_begin();
    for (const auto& p : c.dropped) target.file_dropped(p);
    EXPECT_EQ(target.drop_complete(5, 6), !c.delivered.empty());
    const auto drops = state->take_pending_drops();
    if (c.delivered.empty()) {
      EXPECT_TRUE(drops.empty());
      EXPECT_EQ(redraws, 0);
    } else {
      ASSERT_EQ(drops.size(), 1u);
      EXPECT_EQ(drops[0], (PendingDrop{c.delivered, 5, 6}));
      EXPECT_EQ(redraws, 1);
    }
  }
}

// 16,384 files are delivered; one more, or names over 64 MiB, deliver nothing.
TEST(FileDrop, LimitsRefuseTheWholeDrop) {
  DropFixture f;
  auto state = std::make_shared<SharedDropState>();
  FileDropTarget target(state, 1, nullptr);
  for (std::size_t n : {kMaxDroppedFiles, kMaxDroppedFiles + 1}) {
    SCOPED_TRACE(n);
    target.drop_begin();
    for (std::size_t i = 0; i < n; ++i) target.file_dropped(f.file_a);
    EXPECT_EQ(target.drop_complete(0, 0), n == kMaxDroppedFiles);
    const auto drops = state->take_pending_drops();
    EXPECT_EQ(drops.empty() ? 0 : drops[0].paths.size(), n == kMaxDroppedFiles ? n : 0);
  }
  const std::string long_name(kMaxDroppedNameBytes / 2, 'x');
  target.drop_begin();
  target.file_dropped(f.file_a);
  target.file_dropped(long_name);
  target.file_dropped(long_name);
  EXPECT_FALSE(target.drop_complete(0, 0)) << "names over 64 MiB";
  EXPECT_TRUE(state->take_pending_drops().empty());
}

// Files dropped through the window layer become files to open.
class DropOpenHandler : public ApplicationHandler {
 public:
  explicit DropOpenHandler(std::vector<std::string> files) : files_(std::move(files)) {}
  std::vector<std::string> opened;

  void resumed(EventLoop& loop) override {
    auto w = loop.create_window("drop", 120, 90, false);
    if (!w.ok()) return loop.exit(1);
    window_ = std::move(w.value());
    target_.emplace(state_, window_.id(), nullptr);
    auto push = [&](Uint32 type, const char* file) {
      SDL_Event e{};
      e.type = type;
      e.drop.windowID = window_.id();
      e.drop.file = file ? SDL_strdup(file) : nullptr;
      SDL_PushEvent(&e);
    };
    push(SDL_DROPBEGIN, nullptr);
    for (const auto& f : files_) push(SDL_DROPFILE, f.c_str());
    push(SDL_DROPCOMPLETE, nullptr);
  }
  void window_event(EventLoop& loop, const WindowEvent& e) override {
    if (target_->handle_window_event(e) && e.kind == WindowEventKind::drop_complete) done_ = true;
    (void)loop;
  }
  void user_event(EventLoop&, std::any) override {}
  void about_to_wait(EventLoop& loop) override {
    for (auto& f : take_dropped_files_to_open(*state_)) opened.push_back(std::move(f));
    if (done_) loop.exit(0);
  }

 private:
  std::vector<std::string> files_;
  std::shared_ptr<SharedDropState> state_ = std::make_shared<SharedDropState>();
  Window window_;
  std::optional<FileDropTarget> target_;
  bool done_ = false;
};

TEST(FileDrop, DroppedFileThroughTheEventLoopBecomesAFileToOpen) {
  DropFixture f;
  auto loop = EventLoop::create();
  if (!loop.ok()) GTEST_SKIP() << "no display: " << loop.error().message;
  DropOpenHandler handler({f.folder, f.file_b});
  EXPECT_EQ((*loop)->run(handler), 0);
  EXPECT_EQ(handler.opened, std::vector<std::string>{f.file_b});
}

// Image files are told by the extension of their name alone, in any case.
TEST(FileDrop, ImageFileExtensions) {
  const struct {
    const char* path;
    bool image;
  } cases[] = {{"/a/photo.png", true},  {"scan.HEIC", true},     {"b.Tiff", true},     {"c.avif", true},
               {"/a/.png", false},      {"/a/photo.png.txt", false}, {"/a/png", false}, {"..", false},
               {"/a/photo.", false},    {"/a/b.jpeg/", false}};
  for (const auto& c : cases) EXPECT_EQ(has_image_file_extension(c.path), c.image) << c.path;
}

}  // namespace
}  // namespace tamsel::platform
