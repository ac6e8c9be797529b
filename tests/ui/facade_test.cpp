#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <cstring>

#include "ui/headless.h"
#include "ui/ui.h"

namespace tamsel::ui {
namespace {

const Id kRoot = Id::from_name("background");

// A context and a driver over a root UI built by the test's function.
class FacadeTest : public ::testing::Test {
 protected:
  void build(std::function<void(Ui&)> fn) {
    fn_ = std::move(fn);
    drive_ = std::make_unique<HeadlessDriver>(ctx_, [this](Context& c) { c.background([this](Ui& ui) { fn_(ui); }); });
    drive_->step();
  }
  Context ctx_;
  std::function<void(Ui&)> fn_;
  std::unique_ptr<HeadlessDriver> drive_;
};

TEST_F(FacadeTest, ButtonClicksOnReleaseAndKeepsItsIdWhenTheLabelIsTranslated) {
  int clicks = 0;
  bool double_clicks = false;
  std::string label = "Save";
  build([&](Ui& ui) {
    auto r = ui.button("save", label);
    if (r.clicked()) ++clicks;
    double_clicks |= r.double_clicked();
  });
  const Id id = kRoot.with("save");
  ASSERT_NE(drive_->find(id), nullptr);
  EXPECT_EQ(drive_->find(id)->label, "Save");

  drive_->move_to(drive_->find(id)->rect.center());
  drive_->press();
  drive_->step();
  EXPECT_EQ(clicks, 0) << "a press alone is not a click";
  EXPECT_TRUE(drive_->find(id)->active);
  drive_->release();
  drive_->step();
  EXPECT_EQ(clicks, 1);

  label = "Speichern";
  drive_->step();
  ASSERT_NE(drive_->find(id), nullptr);
  EXPECT_EQ(drive_->find(id)->label, "Speichern");
  drive_->advance_time(1.0);
  ASSERT_TRUE(drive_->click(id));
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(double_clicks);
  ASSERT_TRUE(drive_->double_click(id));
  EXPECT_EQ(clicks, 4);
  EXPECT_TRUE(double_clicks);
}

TEST_F(FacadeTest, CursorAndLinkRequestsLastOneFrame) {
  bool ask = true;
  build([&](Ui& ui) {
    if (!ask) return;
    ui.ctx().set_cursor_icon(CursorIcon::pointing_hand);
    ui.ctx().open_url("https://example.invalid/a");
    ui.ctx().open_url("https://example.invalid/a");
  });
  const FrameOutput& first = drive_->last_output();
  EXPECT_EQ(first.cursor_icon, CursorIcon::pointing_hand);
  // The same link asked twice opens twice.
  EXPECT_EQ(first.open_urls.size(), 2u);
  ask = false;
  const FrameOutput second = drive_->step();
  EXPECT_FALSE(second.cursor_icon.has_value());
  EXPECT_TRUE(second.open_urls.empty());
}

TEST_F(FacadeTest, APressAndReleaseInOneBatchAreSplitOverTwoFrames) {
  int clicks = 0;
  build([&](Ui& ui) { clicks += ui.button("b", "Button").clicked(); });
  const Pos2 c = drive_->find(kRoot.with("b"))->rect.center();
  drive_->move_to(c);
  drive_->press();
  drive_->release();
  const FrameOutput first = drive_->step();
  ASSERT_TRUE(first.repaint_after_seconds.has_value()) << "the rest of the batch needs another frame";
  EXPECT_EQ(*first.repaint_after_seconds, 0.0);
  drive_->step();
  EXPECT_EQ(clicks, 1);
  const FrameOutput idle = drive_->step();
  EXPECT_FALSE(idle.repaint_after_seconds.has_value()) << "an idle UI asks for no frame";
}

// A drag that starts on the bare background belongs to the canvas under it:
// the GUI neither wants the pointer nor asks for repaints while it lasts; a
// held widget wants both.
TEST_F(FacadeTest, DragOnTheBareBackgroundLeavesThePointerToTheCanvas) {
  build([&](Ui& ui) { ui.button("b", "Button"); });
  drive_->move_to({300.0f, 300.0f});
  drive_->press();
  for (float x : {310.0f, 330.0f}) {
    const FrameOutput out = drive_->step();
    EXPECT_FALSE(out.wants_pointer_input) << x;
    drive_->move_to({x, 300.0f});
  }
  drive_->release();
  drive_->step();
  const FrameOutput idle = drive_->step();
  EXPECT_FALSE(idle.repaint_after_seconds.has_value());

  drive_->move_to(drive_->find(kRoot.with("b"))->rect.center());
  drive_->press();
  drive_->step();
  const FrameOutput held = drive_->step();
  EXPECT_TRUE(held.wants_pointer_input);
  EXPECT_TRUE(held.repaint_after_seconds.has_value());
}

TEST_F(FacadeTest, DisabledWidgetsNeverClickButShowTheirDisabledHoverText) {
  int clicks = 0;
  build([&](Ui& ui) {
    ui.add_enabled_ui(false, [&](Ui& inner) {
      auto r = inner.button("off", "Off").on_hover_text("enabled only").on_disabled_hover_text("why it is off");
      clicks += r.clicked();
    });
  });
  const Id id = kRoot.with("off");
  ASSERT_TRUE(drive_->click(id));
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(drive_->find(id)->enabled);
  drive_->step();
  EXPECT_NE(drive_->log().find_by_label("tooltip", "why it is off"), nullptr);
  EXPECT_EQ(drive_->log().find_by_label("tooltip", "enabled only"), nullptr);
}

TEST_F(FacadeTest, LiteralLabelsAreNeverFormatStrings) {
  build([&](Ui& ui) {
    ui.label("%s%n%d %%");
    ui.button("fmt", "%n%s");
  });
  EXPECT_NE(drive_->log().find_by_label("label", "%s%n%d %%"), nullptr);
  const auto* b = drive_->find(kRoot.with("fmt"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->label, "%n%s");
  EXPECT_NEAR(ctx_.text_width("%s%n%d %%", ctx_.style().font(TextStyle::body)),
              drive_->log().find_by_label("label", "%s%n%d %%")->rect.width(), 0.01);
}

TEST_F(FacadeTest, DragValueDragsWithSpeedAndTypedEntryUsesTheCallersParser) {
  double value = 10.0;
  int changes = 0;
  DragValueOptions o;
  o.speed = 0.5;
  o.min = 0.0;
  o.max = 100.0;
  o.formatter = [](double v) { return std::to_string(static_cast<int>(std::lround(v))) + " px"; };
  o.parser = [](std::string_view t) -> std::optional<double> {
    if (t == "nan") return std::nan("");
    if (t.ends_with(" px")) t.remove_suffix(3);
    try {
      std::size_t used = 0;
      const double v = std::stod(std::string(t), &used);
      if (used != t.size()) return std::nullopt;
      return v;
    } catch (...) {
      return std::nullopt;
    }
  };
  build([&](Ui& ui) { changes += ui.drag_value("size", value, o).changed(); });
  const Id id = kRoot.with("size");
  EXPECT_EQ(drive_->find(id)->value, "10 px");

  ASSERT_TRUE(drive_->drag(id, {40.0f, 0.0f}));
  EXPECT_DOUBLE_EQ(value, 30.0);
  EXPECT_GT(changes, 0);

  // Table of typed entries: text, key that ends the entry, expected value.
  struct Case {
    const char* typed;
    Key end;
    double expect;
  };
  const Case cases[] = {
      {"42", Key::enter, 42.0},      // applied on Enter
      {"500", Key::enter, 100.0},    // clamped to the range
      {"abc", Key::enter, 100.0},    // refused: unchanged
      {"nan", Key::enter, 100.0},    // not-a-number is never written
      {"7", Key::escape, 100.0},     // Escape cancels
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(drive_->click(id)) << c.typed;
    drive_->step();  // the field takes focus
    const Id field = id.with("field");
    ASSERT_NE(drive_->find(field), nullptr) << c.typed;
    EXPECT_TRUE(drive_->find(field)->focused) << c.typed;
    // Select everything and replace it.
    Modifiers ctrl;
    ctrl.ctrl = true;
    drive_->press_key(Key::a, ctrl);
    drive_->type_text(c.typed);
    drive_->press_key(c.end);
    drive_->step();
    EXPECT_DOUBLE_EQ(value, c.expect) << c.typed;
    EXPECT_EQ(drive_->find(field), nullptr) << "the field closes after " << c.typed;
  }
}

TEST_F(FacadeTest, TextEditReportsChangesAndLosesFocusOnEnterOrAClickElsewhere) {
  std::string text = "name";
  bool lost = false;
  int changed = 0;
  build([&](Ui& ui) {
    auto r = ui.text_edit_singleline("name", text);
    lost |= r.lost_focus();
    changed += r.changed();
    ui.label("elsewhere");
  });
  const Id id = kRoot.with("name");
  ASSERT_TRUE(drive_->click(id));
  EXPECT_TRUE(drive_->find(id)->focused);
  EXPECT_EQ(ctx_.focused(), id);
  drive_->press_key(Key::end);
  drive_->type_text("日本");
  EXPECT_EQ(text, "name日本");
  EXPECT_GT(changed, 0);
  drive_->press_key(Key::enter);
  EXPECT_TRUE(lost);
  EXPECT_FALSE(ctx_.focused().has_value());

  lost = false;
  ASSERT_TRUE(drive_->click(id));
  drive_->click_at(drive_->log().find_by_label("label", "elsewhere")->rect.center());
  EXPECT_TRUE(lost);
}

TEST_F(FacadeTest, RequestedFocusActivatesATextFieldOnTheNextFrame) {
  std::string text;
  bool want = false;
  build([&](Ui& ui) {
    auto r = ui.text_edit_singleline("f", text);
    if (want && !r.has_focus()) r.request_focus();
  });
  want = true;
  drive_->steps(3);
  EXPECT_TRUE(drive_->find(kRoot.with("f"))->focused);
  drive_->type_text("typed");
  EXPECT_EQ(text, "typed");
}

TEST_F(FacadeTest, LayoutsPlaceItemsInTheirDirection) {
  build([&](Ui& ui) {
    ui.horizontal([](Ui& row) {
      row.button("a", "A");
      row.button("b", "B");
    });
    ui.allocate_ui_with_layout({300.0f, 22.0f}, Layout::right_to_left(), [](Ui& row) {
      row.button("first", "First");
      row.button("second", "Second");
    });
    ui.button("below", "Below");
  });
  const auto* a = drive_->find(kRoot.with("a"));
  const auto* b = drive_->find(kRoot.with("b"));
  const auto* first = drive_->find(kRoot.with("first"));
  const auto* second = drive_->find(kRoot.with("second"));
  const auto* below = drive_->find(kRoot.with("below"));
  ASSERT_TRUE(a && b && first && second && below);
  EXPECT_LT(a->rect.max.x, b->rect.min.x);
  EXPECT_FLOAT_EQ(a->rect.min.y, b->rect.min.y);
  EXPECT_FLOAT_EQ(first->rect.max.x, 300.0f) << "right to left starts at the right edge";
  EXPECT_LT(second->rect.max.x, first->rect.min.x);
  EXPECT_GT(first->rect.min.y, a->rect.max.y);
  EXPECT_GT(below->rect.min.y, first->rect.max.y);
}

TEST_F(FacadeTest, ModalIsShownWhileCalledAndBlocksWhatIsBehindIt) {
  bool show = true;
  int behind = 0;
  int inside = 0;
  build([&](Ui& ui) {
    behind += ui.button("behind", "Behind the dialog").clicked();
    if (show) {
      ui.ctx().modal(Id::from_name("dialog"), "Dialog", [&](Ui& m) { inside += m.button("ok", "OK").clicked(); });
    }
  });
  drive_->steps(2);
  EXPECT_TRUE(ctx_.any_modal_open());
  ASSERT_TRUE(drive_->click(kRoot.with("behind")));
  EXPECT_EQ(behind, 0);
  ASSERT_TRUE(drive_->click(Id::from_name("dialog").with("ok")));
  EXPECT_EQ(inside, 1);
  show = false;
  drive_->steps(2);
  EXPECT_FALSE(ctx_.any_modal_open());
  ASSERT_TRUE(drive_->click(kRoot.with("behind")));
  EXPECT_EQ(behind, 1);
}

// Input routing asks which layer lies at a point: an area drawn over the
// background wins there, the bare background is not a layer, an excluded area
// lets the point through, and an open modal takes every point.
TEST_F(FacadeTest, LayerAtPointFollowsDrawOrderExclusionAndModals) {
  bool modal = false;
  const Id overlay = Id::from_name("overlay");
  build([&](Ui& ui) {
    ui.button("behind", "Behind");
    ui.ctx().area(Id::from_name("toolbar"), {200, 200}, Order::foreground,
                  [](Ui& a) { a.allocate_space({100, 40}); });
    ui.ctx().area(overlay, {400, 200}, Order::middle, [](Ui& a) { a.allocate_space({100, 40}); });
    ui.ctx().area(Id::from_name("paint_only"), {600, 200}, Order::foreground,
                  [](Ui& a) { a.allocate_space({100, 40}); }, false);
    if (modal) ui.ctx().modal(Id::from_name("dialog"), "Dialog", [](Ui& m) { m.label("Sure?"); });
  });
  drive_->steps(2);
  EXPECT_TRUE(ctx_.is_layer_at({220, 210}));
  EXPECT_FALSE(ctx_.is_layer_at({20, 500})) << "the background is not a layer";
  EXPECT_TRUE(ctx_.is_layer_at({420, 210}));
  EXPECT_FALSE(ctx_.is_layer_at({420, 210}, overlay)) << "the excluded area lets the point through";
  EXPECT_FALSE(ctx_.is_layer_at({620, 210})) << "a layer that senses no input is looked through";
  modal = true;
  drive_->steps(2);
  EXPECT_TRUE(ctx_.is_layer_at({20, 500}));
}

// A press held on a widget is let go when the pointer state is reset, so the
// release that follows clicks nothing.
TEST_F(FacadeTest, ResetPointerStateForgetsAHeldPress) {
  int clicks = 0;
  build([&](Ui& ui) { clicks += ui.button("hold", "Hold").clicked(); });
  const Id id = kRoot.with("hold");
  drive_->move_to(drive_->find(id)->rect.center());
  drive_->press();
  drive_->step();
  EXPECT_TRUE(drive_->find(id)->active);
  ctx_.reset_pointer_state();
  drive_->step();
  EXPECT_FALSE(drive_->find(id)->active);
  drive_->release();
  drive_->step();
  EXPECT_EQ(clicks, 0);
}

TEST_F(FacadeTest, ComboBoxChoiceClosesThePopup) {
  int choice = 0;
  const char* names[] = {"Zero", "One", "Two"};
  build([&](Ui& ui) {
    ui.combo_box("combo", names[choice], 120.0f, [&](Ui& popup) {
      for (int i = 0; i < 3; ++i) {
        if (popup.selectable(names[i], i == choice, names[i]).clicked()) choice = i;
      }
    });
  });
  const Id combo = kRoot.with("combo");
  EXPECT_EQ(drive_->find(combo)->value, "Zero");
  ASSERT_TRUE(drive_->click(combo));
  drive_->step();
  const auto* two = drive_->log().find_by_label("selectable", "Two");
  ASSERT_NE(two, nullptr);
  drive_->click_at(two->rect.center());
  drive_->step();
  EXPECT_EQ(choice, 2);
  EXPECT_EQ(drive_->find(combo)->value, "Two");
  EXPECT_EQ(drive_->log().find_by_label("selectable", "One"), nullptr) << "the popup closed";
}

TEST_F(FacadeTest, ContextMenuOpensOnSecondaryClickAndMenuItemsClick) {
  int picked = 0;
  build([&](Ui& ui) {
    auto r = ui.button("row", "Row");
    ui.context_menu(r, [&](Ui& menu) { picked += menu.menu_item("rename", "Rename", "F2").clicked(); });
  });
  ASSERT_TRUE(drive_->click(kRoot.with("row"), PointerButton::secondary));
  drive_->step();
  const Id item = kRoot.with("row").with("context_menu").with("rename");
  ASSERT_NE(drive_->find(item), nullptr);
  ASSERT_TRUE(drive_->click(item));
  EXPECT_EQ(picked, 1);
  drive_->step();
  EXPECT_EQ(drive_->find(item), nullptr);
}

TEST_F(FacadeTest, CheckboxSliderAndCollapsingRecordTheirValues) {
  bool on = false;
  double v = 0.0;
  build([&](Ui& ui) {
    ui.checkbox("check", on, "Check");
    SliderOptions so;
    so.step = 1.0;
    ui.slider("slide", v, 0.0, 10.0, so);
    ui.collapsing("more", "More", [](Ui& body) { body.label("inner"); });
  });
  ASSERT_TRUE(drive_->click(kRoot.with("check")));
  EXPECT_TRUE(on);
  EXPECT_EQ(drive_->find(kRoot.with("check"))->value, "true");

  const Rect track = drive_->find(kRoot.with("slide"))->rect;
  drive_->click_at({track.max.x - 1.0f, track.center().y});
  EXPECT_DOUBLE_EQ(v, 10.0);
  drive_->press_key(Key::arrow_left);
  EXPECT_DOUBLE_EQ(v, 9.0) << "arrow keys step the focused slider";

  EXPECT_EQ(drive_->log().find_by_label("label", "inner"), nullptr);
  ASSERT_TRUE(drive_->click(kRoot.with("more")));
  drive_->step();
  EXPECT_NE(drive_->log().find_by_label("label", "inner"), nullptr);
}

TEST(TempMemoryTest, ValuesAreTypedAndOwned) {
  TempMemory mem;
  const Id id = Id::from_name("layer_name").with(7u);
  EXPECT_EQ(mem.get<std::string>(id), nullptr);
  mem.insert(id, std::string("edit"));
  ASSERT_NE(mem.get<std::string>(id), nullptr);
  EXPECT_EQ(*mem.get<std::string>(id), "edit");
  EXPECT_EQ(mem.get<int>(id), nullptr) << "another type under the id counts as absent";
  mem.get_or_insert<int>(id, 3) += 1;
  EXPECT_EQ(*mem.get<int>(id), 4);
  EXPECT_EQ(mem.get<std::string>(id), nullptr);
  EXPECT_NE(Id::from_name("layer_name").with(7u), Id::from_name("layer_name").with(8u));
  EXPECT_NE(Id::from_name("layer_name").with(7u), Id::from_name("brush_name").with(7u));
}

TEST(TextureStoreTest, LoadsReplacesAndReleasesThroughTheDelta) {
  TextureStore store;
  ColorImage img{2, 1, {255, 0, 0, 255, 0, 255, 0, 128}};
  TextureHandle h = store.load("thumb", img);
  const TextureId id = h.id();
  EXPECT_GT(id, kFontAtlasTextureId);
  EXPECT_EQ(h.size(), (Vec2{2.0f, 1.0f}));
  TexturesDelta d = store.take_delta();
  ASSERT_EQ(d.set.size(), 1u);
  EXPECT_EQ(d.set[0].image->rgba, img.rgba);
  EXPECT_TRUE(store.take_delta().empty());

  h.set(ColorImage{1, 1, {1, 2, 3, 4}});
  TextureHandle copy = h;
  h = TextureHandle();
  EXPECT_EQ(store.take_delta().set.size(), 1u) << "a copy keeps the texture alive";
  copy = TextureHandle();
  d = store.take_delta();
  EXPECT_TRUE(d.set.empty());
  ASSERT_EQ(d.free.size(), 1u);
  EXPECT_EQ(d.free[0], id);
  EXPECT_EQ(store.live_count(), 0u);
}

TEST(ColorTest, PremultipliedColoursBecomeStraightAtTheImGuiBoundary) {
  struct Case {
    Color32 straight;
  };
  for (Color32 s : {Color32{190, 200, 222, 40}, Color32{210, 218, 235, 60}, Color32{255, 255, 255, 200},
                    Color32{0, 0, 0, 38}, Color32{12, 12, 15, 255}}) {
    const Color32 pre = Color32::from_rgba_unmultiplied(s.r, s.g, s.b, s.a);
    const std::uint32_t packed = to_straight_rgba(pre);
    EXPECT_NEAR(static_cast<int>(packed & 0xFF), s.r, 3);
    EXPECT_NEAR(static_cast<int>((packed >> 8) & 0xFF), s.g, 3);
    EXPECT_NEAR(static_cast<int>((packed >> 16) & 0xFF), s.b, 3);
    EXPECT_EQ(packed >> 24, s.a);
  }
  EXPECT_EQ(Color32::from_rgba_unmultiplied(190, 200, 222, 40), (Color32{80, 85, 95, 40}));
  EXPECT_EQ(to_straight_rgba(Color32::transparent()), 0u);
}

}  // namespace
}  // namespace tamsel::ui

namespace tamsel::ui {
namespace {

TEST_F(FacadeTest, ScrollAreaMovesItsContentWithTheWheel) {
  build([&](Ui& ui) {
    ui.scroll_area("list", 100.0f, [](Ui& inner) {
      for (int i = 0; i < 40; ++i) inner.label("row " + std::to_string(i));
    });
  });
  const float top = drive_->log().find_by_label("label", "row 0")->rect.min.y;
  drive_->move_to({20.0f, 50.0f});
  drive_->scroll({0.0f, -100.0f});
  drive_->steps(3);
  EXPECT_LT(drive_->log().find_by_label("label", "row 0")->rect.min.y, top - 50.0f);
}

TEST_F(FacadeTest, MeasuringWithAnotherContextInsideAFrameLeavesTheFrameIntact) {
  Context other;
  int clicks = 0;
  build([&](Ui& ui) {
    EXPECT_GT(other.text_width("other window", FontId::proportional(12.5f)), 0.0f);
    clicks += ui.button("after", "After").clicked();
  });
  ASSERT_TRUE(drive_->click(kRoot.with("after")));
  EXPECT_EQ(clicks, 1);
}

// Which of the frame's draw lists (in paint order) holds a vertex of `straight` colour.
std::optional<std::size_t> list_with_colour(const DrawData& draw, std::uint32_t straight) {
  for (std::size_t i = 0; i < draw.lists.size(); ++i) {
    const auto bytes = draw.lists[i].vertex_bytes;
    for (std::size_t v = 0; v + kVertexStride <= bytes.size(); v += kVertexStride) {
      std::uint32_t c = 0;
      std::memcpy(&c, bytes.data() + v + 16, 4);
      if (c == straight) return i;
    }
  }
  return std::nullopt;
}

TEST(LayerPainterTest, MiddleLayerLiesBetweenTheBackgroundAndAreasAndForegroundOnTop) {
  Context ctx;
  const Color32 back = Color32::from_rgb(10, 20, 30);
  const Color32 middle = Color32::from_rgb(40, 50, 60);
  const Color32 area = Color32::from_rgb(70, 80, 90);
  const Color32 top = Color32::from_rgb(100, 110, 120);
  const Rect r{{10, 10}, {50, 50}};
  HeadlessDriver drive(ctx, [&](Context& c) {
    c.background([&](Ui& ui) { ui.painter().rect_filled(r, {}, back); });
    c.area(Id::from_name("floating"), {0, 0}, Order::middle, [&](Ui& ui) {
      ui.allocate_space({60, 60});
      ui.painter().rect_filled(r, {}, area);
    });
    // Painted after the area in the pass, still below it.
    c.layer_painter(Id::from_name("overlay"), Order::middle, r).rect_filled(r, {}, middle);
    c.layer_painter(Id::from_name("marks"), Order::foreground, r).rect_filled(r, {}, top);
    c.set_cursor_icon(CursorIcon::crosshair);
  });
  drive.step();
  const FrameOutput out = drive.step();
  const auto at = [&](Color32 c) { return list_with_colour(out.draw, to_straight_rgba(c)); };
  ASSERT_TRUE(at(back) && at(middle) && at(area) && at(top));
  EXPECT_LT(*at(back), *at(middle));
  EXPECT_LT(*at(middle), *at(area));
  EXPECT_LT(*at(area), *at(top));
  EXPECT_EQ(out.cursor_icon, CursorIcon::crosshair);
  EXPECT_FALSE(ctx.run({}, [](Context&) {}).cursor_icon.has_value()) << "asked for per frame";
}

TEST(SdlTranslationTest, EventsBecomeToolkitInputInPoints) {
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 200;
  motion.motion.y = 100;
  auto ev = translate_sdl_event(motion, 2.0f);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(std::get<PointerMoved>(ev[0]).pos, (Pos2{100.0f, 50.0f}));

  SDL_Event down{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.button = SDL_BUTTON_RIGHT;
  down.button.x = 10;
  down.button.y = 20;
  ev = translate_sdl_event(down, 1.0f);
  ASSERT_EQ(ev.size(), 2u);
  const auto& b = std::get<PointerButtonEvent>(ev[1]);
  EXPECT_EQ(b.button, PointerButton::secondary);
  EXPECT_TRUE(b.pressed);
  EXPECT_EQ(b.pos, (Pos2{10.0f, 20.0f}));

  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_ESCAPE;
  key.key.keysym.mod = KMOD_LSHIFT;
  ev = translate_sdl_event(key, 1.0f);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(std::get<KeyEvent>(ev[0]).key, Key::escape);
  EXPECT_TRUE(std::get<KeyEvent>(ev[0]).modifiers.shift);

  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::snprintf(text.text.text, sizeof text.text.text, "%s", "日本");
  ev = translate_sdl_event(text, 1.0f);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(std::get<TextEvent>(ev[0]).text, "日本");

  SDL_Event other{};
  other.type = SDL_JOYAXISMOTION;
  EXPECT_TRUE(translate_sdl_event(other, 1.0f).empty());
}

}  // namespace
}  // namespace tamsel::ui

namespace tamsel::ui {
namespace {

// A bar measures its contents before drawing them: the measuring copy must lay
// out like the real one but take no click, leave no log record and draw nothing.
// A part clipped away must not catch clicks meant for what is drawn over it.
TEST_F(FacadeTest, MeasuringChildrenOnlyMeasureAndClippedPartsTakeNoClicks) {
  int clicks = 0;
  float measured = 0.0f;
  float drawn = 0.0f;
  std::size_t vertices_with_measure = 0;
  build([&](Ui& ui) {
    ui.push_id("measure", [&](Ui& scoped) {
      Ui m = scoped.measuring_child_ui(Rect::from_min_size({0, 0}, {400, 30}), Layout::left_to_right());
      if (m.button("b", "Measured").clicked()) ++clicks;
      measured = m.min_rect().width();
    });
    Ui d = ui.child_ui(Rect::from_min_size({0, 0}, {400, 30}), Layout::left_to_right());
    d.shrink_clip_rect(Rect::from_min_size({0, 0}, {20, 30}));
    if (d.button("b", "Measured").clicked()) ++clicks;
    drawn = d.min_rect().width();
  });
  EXPECT_EQ(measured, drawn);
  const Id measured_id = kRoot.with("measure").with("b");
  EXPECT_EQ(drive_->find(measured_id), nullptr);
  ASSERT_NE(drive_->find(kRoot.with("b")), nullptr);
  const Rect shown = drive_->find(kRoot.with("b"))->rect;
  drive_->click_at({10, shown.center().y});  // inside the clip
  EXPECT_EQ(clicks, 1);
  drive_->click_at({shown.max.x - 3.0f, shown.center().y});  // clipped away
  EXPECT_EQ(clicks, 1);

  build([&](Ui& ui) {
    Ui m = ui.measuring_child_ui(Rect::from_min_size({0, 0}, {400, 30}), Layout::left_to_right());
    m.button("b", "Measured");
  });
  vertices_with_measure = drive_->last_output().draw.total_vertices;
  EXPECT_EQ(vertices_with_measure, 0u);
}

}  // namespace
}  // namespace tamsel::ui
