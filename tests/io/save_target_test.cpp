// The identity record a save keeps so a failed save can put the tab title,
// the document path and the recent lists back.

#include "io/save_target.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tamsel::io {
namespace {

TEST(SaveTargetRecord, CopiesTheTitleAndPathAndFindsTheDestinationInBothRecentLists) {
  settings::Settings s;
  s.recent_files = {"/art/one.tamsel", "/art//two.tamsel"};
  settings::HomeRecentEntry home;
  home.path = "/art/two.tamsel/";
  s.home_recent = {home};
  const std::vector<std::string> tabs{"First", "Second"};

  const PreviousDocumentIdentity two = save_target_record("/art/two.tamsel", tabs, 1, std::nullopt, s);
  EXPECT_EQ(two, (PreviousDocumentIdentity{"Second", std::nullopt, true, true}));

  const PreviousDocumentIdentity one = save_target_record("/art/./one.tamsel", tabs, 0, "/old/one.tamsel", s);
  EXPECT_EQ(one, (PreviousDocumentIdentity{"First", "/old/one.tamsel", true, false}));

  // An active index past the tab list is an untitled document; a new path is in no list.
  const PreviousDocumentIdentity fresh = save_target_record("/art/Two.tamsel", tabs, 2, std::nullopt, s);
  EXPECT_EQ(fresh, (PreviousDocumentIdentity{"Untitled", std::nullopt, false, false}));
}

}  // namespace
}  // namespace tamsel::io
