// The vector command table: exact lookup by id, and the table's shape that
// the palette, menus and shortcuts rely on.

#include "commands/vector_commands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace tamsel::commands {
namespace {

TEST(VectorCommands, FindsOnlyTheExactId) {
  const VectorCommand* blend = find_vector_command("vector.blend");
  ASSERT_NE(blend, nullptr);
  EXPECT_EQ(blend->label, "Make Blend");
  EXPECT_EQ(blend, &vector_command_table()[2]);

  for (const char* miss : {"VECTOR.BLEND", "vector.Blend", "vector.blend ", " vector.blend", "vector.blen", "", "vector."}) {
    EXPECT_EQ(find_vector_command(miss), nullptr) << '"' << miss << '"';
  }
  // An id that begins a longer one finds only its own row.
  EXPECT_EQ(find_vector_command("vector.paste")->label, "Paste");
  EXPECT_EQ(find_vector_command("vector.paste_in_place")->label, "Paste in Place");
  // An embedded NUL is part of the compared bytes.
  EXPECT_EQ(find_vector_command(std::string_view("vector.blend\0", 13)), nullptr);
}

TEST(VectorCommands, RowsAreUniqueAndWellFormed) {
  std::set<std::string_view> ids, categories;
  for (const VectorCommand& row : vector_command_table()) {
    EXPECT_TRUE(row.id.starts_with("vector.")) << row.id;
    EXPECT_TRUE(ids.insert(row.id).second) << "repeated id " << row.id;
    EXPECT_EQ(find_vector_command(row.id), &row);
    EXPECT_FALSE(row.label.empty()) << row.id;
    EXPECT_LE(row.keywords.size(), 50u) << row.id;
    EXPECT_EQ(row.keywords.find("  "), std::string_view::npos) << row.id;
    EXPECT_LE(row.availability_kind, 19) << row.id;
    categories.insert(row.category);
  }
  EXPECT_EQ(ids.size(), kVectorCommandCount);
  EXPECT_EQ(categories.size(), 21u);
  EXPECT_EQ(vector_command_table()[0].id, "vector.advanced_panel");
  EXPECT_EQ(vector_command_table()[132].id, "vector.crop");
  EXPECT_EQ(find_vector_command("vector.new_document")->availability_kind, 0);
  EXPECT_EQ(find_vector_command("vector.hide_objects")->availability_kind, 2);
  EXPECT_EQ(find_vector_command("vector.show_objects")->availability_kind, 1);
}

}  // namespace
}  // namespace tamsel::commands
