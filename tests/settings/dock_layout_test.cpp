#include "settings/dock_layout.h"

#include <gtest/gtest.h>

namespace tamsel::settings {
namespace {

DockState laid_out_state() {
  DockState s = DockState::from_tabs({PanelTab::Layers, PanelTab::GLayers});
  DockTree& t = s.surfaces[0].tree;
  t.nodes[0] = DockNode{};
  t.nodes[0].kind = DockNode::Kind::Horizontal;
  t.nodes[0].split = DockSplit{DockRect{{0, 0}, {800, 600}}, 0.3f, false, -1};
  DockNode a, b;
  a.kind = DockNode::Kind::Leaf;
  a.leaf = DockLeaf{DockRect{{0, 0}, {240, 600}}, DockRect{{0, 20}, {240, 600}}, {PanelTab::Layers}, 0, 3, false};
  b.kind = DockNode::Kind::Leaf;
  b.leaf = DockLeaf{DockRect{{240, 0}, {800, 600}}, DockRect{{240, 20}, {800, 600}}, {PanelTab::GLayers}, 0, 0.1f, true};
  t.nodes.push_back(a);
  t.nodes.push_back(b);
  t.nodes.push_back(DockNode{});
  t.focused_node = 1;
  DockSurface w;
  w.kind = DockSurface::Kind::Window;
  w.tree = DockState::from_tabs({PanelTab::Color}).surfaces[0].tree;
  w.window = DockWindowState{DockRect{{10, 10}, {310, 410}}, false, DockPoint{5, 6}, std::nullopt, 123.5f, false, true};
  w.tree.nodes[0].leaf.rect = DockRect{{10, 10}, {310, 410}};
  w.tree.nodes[0].leaf.viewport = DockRect{{10, 30}, {310, 410}};
  s.surfaces.push_back(w);
  s.surfaces.push_back(DockSurface{DockSurface::Kind::Empty, {}, {}});
  s.focused_surface = 0;
  s.translations.close_button = "Schlie\xc3\x9f" "en \"x\"";
  return s;
}

TEST(DockLayout, WriteReadWriteIsIdentical) {
  const DockState s = laid_out_state();
  const std::string text = write_dock_layout_text(s);
  Result<DockState> back = read_dock_layout_text(text);
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_TRUE(*back == s);
  EXPECT_EQ(write_dock_layout_text(*back), text);
  EXPECT_EQ(text.find(' ', 0) < text.find("Schlie"), false);  // no white space between tokens
}

TEST(DockLayout, FreshStateTextReadsBack) {
  const DockState fresh = DockState::from_tabs({PanelTab::BrushSettings, PanelTab::Brush});
  const std::string text = write_dock_layout_text(fresh);
  EXPECT_EQ(text,
            "{\"surfaces\":[{\"Main\":{\"nodes\":[{\"Leaf\":{\"rect\":{\"min\":{\"x\":null,\"y\":null},\"max\":{\"x\":null,"
            "\"y\":null}},\"viewport\":{\"min\":{\"x\":null,\"y\":null},\"max\":{\"x\":null,\"y\":null}},\"tabs\":["
            "\"BrushSettings\",\"Brush\"],\"active\":0,\"scroll\":0.0,\"collapsed\":false}}],\"focused_node\":null,"
            "\"collapsed\":false,\"collapsed_leaf_count\":0}}],\"focused_surface\":null,\"translations\":{"
            "\"tab_context_menu\":{\"close_button\":\"Close\",\"eject_button\":\"Eject\"},\"leaf\":{"
            "\"close_button_disabled_tooltip\":\"This leaf contains non-closable tabs.\",\"close_all_button\":\"Close "
            "window\",\"close_all_button_menu_hint\":\"Right click to close this window.\","
            "\"close_all_button_modifier_hint\":\"Press modifier keys (Shift by default) to close this window.\","
            "\"close_all_button_modifier_menu_hint\":\"Press modifier keys (Shift by default) or right click to close "
            "this window.\",\"close_all_button_disabled_tooltip\":\"This window contains non-closable tabs.\","
            "\"minimize_button\":\"Minimize window\",\"minimize_button_menu_hint\":\"Right click to minimize this "
            "window.\",\"minimize_button_modifier_hint\":\"Press modifier keys (Shift by default) to minimize this "
            "window.\",\"minimize_button_modifier_menu_hint\":\"Press modifier keys (Shift by default) or right click "
            "to minimize this window.\"}}}");
  Result<DockState> back = read_dock_layout_text(text);
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_TRUE(*back == fresh);
  EXPECT_TRUE(back->surfaces[0].tree.nodes[0].leaf.rect.is_empty());
}

std::string replace(std::string s, const std::string& from, const std::string& to) {
  const auto at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

TEST(DockLayout, ReadingRules) {
  const std::string good = write_dock_layout_text(laid_out_state());
  struct Case {
    std::string text;
    bool reads;
  } cases[] = {
      {good + " \n\t\r", true},
      {good + "x", false},
      {"", false},
      {replace(good, "\"Layers\"", "\"layers\""), false},
      {replace(good, "\"GLayers\"", "\"Unknown\""), false},
      {replace(good, "\"focused_surface\":0,", ""), true},
      {replace(good, "{\"surfaces\":", "{\"extra\":{\"a\":[1,{}]},\"surfaces\":"), true},
      // A skipped value is not looked into: its keys may repeat.
      {replace(good, "{\"surfaces\":", "{\"extra\":{\"a\":1,\"a\":2},\"surfaces\":"), true},
      {replace(good, "{\"surfaces\":", "{\"extra\":1,\"extra\":2,\"surfaces\":"), false},
      {replace(good, "\"scroll\":3.0", "\"scroll\":3.0,\"scroll\":3.0"), false},
      {replace(good, ",\"translations\":{", ",\"translations_gone\":{"), false},
      {replace(good, "{\"surfaces\":", "{\"focused_surface\":1,\"surfaces\":"), false},  // repeated key
      {replace(good, "{\"Leaf\":{", "{\"Other\":1,\"Leaf\":{"), false},
      {replace(good, "\"collapsed_leaf_count\":-1", "\"collapsed_leaf_count\":-1"), true},
      {replace(good, "\"active\":0", "\"active\":-1"), false},
      {replace(good, "\"active\":0", "\"active\":1.5"), false},
      {replace(good, "\"scroll\":3.0", "\"scroll\":3"), true},
      {replace(good, "\"scroll\":3.0", "\"scroll\":null"), false},
      {replace(good, "\"scroll\":3.0", "\"scroll\":\"3\""), false},
      {replace(good, "\"collapsed_leaf_count\":-1", "\"collapsed_leaf_count\":3000000000"), false},
      {replace(good, "{\"Window\":[", "{\"Window\":[\"Empty\","), false},
      {replace(good, "\"Empty\"]", "\"empty\"]"), false},
      {replace(good, "\"minimized\":true", "\"minimized\":1"), false},
      {replace(good, "\"new\":false,", ""), false},
      {replace(good, ",\"next_size\":null", ""), true},
  };
  for (const Case& c : cases) {
    Result<DockState> r = read_dock_layout_text(c.text);
    EXPECT_EQ(r.ok(), c.reads) << c.text << "\n" << (r.ok() ? "" : r.error().message);
  }
  // An extra key is gone after the next write.
  Result<DockState> extra = read_dock_layout_text(cases[6].text);
  EXPECT_EQ(write_dock_layout_text(*extra), good);
  // Scroll 3 reads as 3.0.
  EXPECT_EQ(read_dock_layout_text(cases[16].text)->surfaces[0].tree.nodes[1].leaf.scroll, 3.0f);
}

TEST(DockLayout, DepthLimit) {
  auto nested = [](int depth) {
    std::string s = "{\"x\":";
    for (int i = 1; i < depth; ++i) s += "[";
    s += "0";
    for (int i = 1; i < depth; ++i) s += "]";
    return s + "}";
  };
  // The contents of a skipped value do not count towards the depth limit; only
  // absurd nesting is refused, before it can exhaust the stack.
  EXPECT_NE(read_dock_layout_text(nested(127)).error().message.find("missing field"), std::string::npos);
  EXPECT_NE(read_dock_layout_text(nested(200)).error().message.find("missing field"), std::string::npos);
  EXPECT_NE(read_dock_layout_text(nested(5000)).error().message.find("recursion limit"), std::string::npos);
}

TEST(DockLayout, TabNamesAndIds) {
  for (int i = 0; i < kPanelTabCount; ++i) {
    const auto tab = static_cast<PanelTab>(i);
    EXPECT_EQ(parse_panel_tab_name(panel_tab_name(tab)), tab);
  }
  EXPECT_EQ(panel_id(PanelTab::BrushSettings), "panel_brush_settings");
  EXPECT_EQ(panel_id(PanelTab::GLayers), "panel_glayers");
  EXPECT_FALSE(has_leaf_with_tab(DockState::from_tabs({})));
  EXPECT_TRUE(has_leaf_with_tab(DockState::from_tabs({PanelTab::Stats})));
}

}  // namespace
}  // namespace tamsel::settings
