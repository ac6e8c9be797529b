#include "settings/recent_lists.h"

#include <gtest/gtest.h>

namespace tamsel::settings {
namespace {

TEST(RecentLists, RecordingMovesToFrontKeepingThumbSizeAndMode) {
  Settings s;
  for (const char* p : {"/c", "/b", "/a"}) record_recent_document(s, p, RecentKind::document, RecentSize{1, 2}, "vector", 10);
  set_recent_entry_thumbnail(s.home_recent, "/c", "0123456789abcdef.png");
  ASSERT_EQ(s.home_recent[2].path, "/c");
  record_recent_document(s, "//c/", RecentKind::document, std::nullopt, std::nullopt, 99);
  ASSERT_EQ(s.home_recent.size(), 3u);
  EXPECT_EQ(s.home_recent[0], (HomeRecentEntry{"//c/", RecentKind::document, 99, "0123456789abcdef.png", "vector", 1, 2}));
  record_recent_document(s, "/c", RecentKind::book, RecentSize{5, 6}, "animation", 100);
  EXPECT_EQ(s.home_recent[0].width, 5u);
  EXPECT_EQ(s.home_recent[0].mode, "animation");
  EXPECT_EQ(s.home_recent[0].kind, RecentKind::book);
}

TEST(RecentLists, CapsHold) {
  Settings s;
  for (int i = 0; i < 25; ++i) record_recent_document(s, "/doc" + std::to_string(i), RecentKind::document, {}, {}, 1);
  ASSERT_EQ(s.home_recent.size(), 24u);
  EXPECT_EQ(s.home_recent.front().path, "/doc24");
  EXPECT_EQ(s.home_recent.back().path, "/doc1");
  for (int i = 0; i < 9; ++i) record_recent_book(s, "/book" + std::to_string(i));
  ASSERT_EQ(s.recent_books.size(), 8u);
  EXPECT_EQ(s.recent_books.front(), "/book8");
  EXPECT_EQ(s.recent_books.back(), "/book1");
}

TEST(RecentLists, PathEquality) {
  EXPECT_TRUE(recent_paths_equal("/Art/a", "/Art//./a/"));
  EXPECT_FALSE(recent_paths_equal("/Art/a", "/art/a"));  // never case-folded
  EXPECT_FALSE(recent_paths_equal("/Art\\a", "/Art/a"));  // a backslash is part of a name
  EXPECT_TRUE(recent_paths_equal("./a/./b", "./a/b"));  // a leading "." is kept, later ones dropped
  EXPECT_FALSE(recent_paths_equal("./a", "a"));
  EXPECT_TRUE(recent_paths_equal("/tmp", "/tmp/../tmp"));  // the same existing folder
}

TEST(RecentLists, DuplicatesAndRemoval) {
  Settings s;
  s.recent_books = {"/b", "/x", "/b"};
  record_recent_book(s, "/b");
  EXPECT_EQ(s.recent_books, (std::vector<std::filesystem::path>{"/b", "/x"}));

  s.home_recent = {HomeRecentEntry{"/a", RecentKind::document, 0, "0123456789abcdef.png", {}, 0, 0},
                   HomeRecentEntry{"/a", RecentKind::document, 0, "../settings.toml", {}, 0, 0},
                   HomeRecentEntry{"/b", RecentKind::document, 0, {}, {}, 0, 0}};
  EXPECT_EQ(remove_recent_entry(s, "/nope"), std::nullopt);
  EXPECT_EQ(s.home_recent.size(), 3u);
  EXPECT_EQ(remove_recent_entry(s, "/a"), "0123456789abcdef.png");
  // A thumbnail name that is not of the thumbnail form is never handed out for deletion.
  EXPECT_EQ(remove_recent_entry(s, "/a"), std::nullopt);
  EXPECT_EQ(remove_recent_entry(s, "/b"), std::nullopt);
  EXPECT_TRUE(s.home_recent.empty());
}

}  // namespace
}  // namespace tamsel::settings
