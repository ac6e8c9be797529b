// The Stats grid, the brush row parts, the small panel bodies and the
// parameter value rows.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/shell/param_rows.h"
#include "ui/shell/strip_brush_row_parts.h"
#include "ui/shell/strip_small_bodies.h"
#include "ui/shell/strip_stats_grid.h"
#include "ui/widgets/widget_test_driver.h"

namespace tamsel::ui::shell {
namespace {

using commands::AppCommand;

TEST(DocumentStats, DurationsAndCanvasText) {
  const std::pair<std::uint64_t, const char*> times[] = {
      {0, "0s"},          {59'999, "59s"},          {60'000, "1m 0s"},
      {3'599'999, "59m 59s"}, {3'600'000, "1h 0m 0s"}, {3'903'000, "1h 5m 3s"},
      {360'000'000'000, "100000h 0m 0s"},
  };
  for (const auto& [ms, text] : times) EXPECT_EQ(format_active_drawing_time(ms), text) << ms;
  EXPECT_EQ(format_canvas_size_text(2480, 3508, 300.0f), "2480 \u00D7 3508 px @ 300 DPI");
  EXPECT_EQ(format_canvas_size_text(1, 1, 71.5f), "1 \u00D7 1 px @ 72 DPI");
  // A resolution read from a damaged file never reaches an undefined conversion.
  EXPECT_EQ(format_canvas_size_text(1, 1, std::nanf("")), "1 \u00D7 1 px @ 0 DPI");
  EXPECT_EQ(format_canvas_size_text(1, 1, -5.0f), "1 \u00D7 1 px @ 0 DPI");
  EXPECT_EQ(format_canvas_size_text(1, 1, std::numeric_limits<float>::max()),
            "1 \u00D7 1 px @ 18446744073709551615 DPI");
}

TEST(ParamRows, FittedSliderWidth) {
  EXPECT_FLOAT_EQ(fitted_param_slider_width(100.0f, 300.0f, 50.0f), 100.0f);  // never wider than the style's
  EXPECT_FLOAT_EQ(fitted_param_slider_width(100.0f, 200.0f, 50.0f), 62.0f);
  EXPECT_FLOAT_EQ(fitted_param_slider_width(100.0f, 100.0f, 50.0f), 24.0f);  // overflows rather than hiding
  EXPECT_FLOAT_EQ(fitted_param_slider_width(100.0f, std::nanf(""), 50.0f), 24.0f);
}

class StripBodiesTest : public WidgetTest {};

TEST_F(StripBodiesTest, StatsGridShowsFourRowsWithValuesInOneColumn) {
  build([](Ui& ui) {
    show_document_stats_grid(ui, {61'000, 1'234'567, 2480, 3508, 300.0f, 999});
  });
  const char* labels[] = {"Active drawing time", "Strokes", "Layers", "Canvas"};
  const char* values[] = {"1m 1s", "1,234,567", "999", "2480 \u00D7 3508 px @ 300 DPI"};
  for (int i = 0; i < 4; ++i) {
    const WidgetRecord* l = drive_->log().find_by_label("label", labels[i]);
    const WidgetRecord* v = drive_->log().find_by_label("label", values[i]);
    ASSERT_NE(l, nullptr) << labels[i];
    ASSERT_NE(v, nullptr) << values[i];
    EXPECT_FLOAT_EQ(v->rect.min.x, drive_->log().find_by_label("label", values[0])->rect.min.x);
    EXPECT_GT(v->rect.min.x, l->rect.max.x);
  }
}

TEST_F(StripBodiesTest, BrushRowPartsEachRaiseOnlyTheirRowsRequest) {
  bool delete_a = false;
  bool delete_b = false;
  int name_clicks = 0;
  build([&](Ui& ui) {
    ui.push_id("row_a", [&](Ui& row) {
      row.horizontal([&](Ui& line) {
        show_brush_drag_hint(line);
        if (show_brush_name_label(line, 60.0f, "A very long brush name indeed").clicked()) ++name_clicks;
        show_brush_delete_button(line, delete_a);
      });
    });
    ui.push_id("row_b", [&](Ui& row) {
      row.horizontal([&](Ui& line) {
        show_brush_name_label(line, 200.0f, "Ink");
        show_brush_delete_button(line, delete_b);
      });
    });
  });
  const Id a = kWidgetTestRoot.with("row_a");
  const Id b = kWidgetTestRoot.with("row_b");
  const WidgetRecord long_name = record(a.with(kBrushNameSalt));
  EXPECT_NE(long_name.label, "A very long brush name indeed");
  EXPECT_NE(long_name.label.find("\u2026"), std::string::npos);
  EXPECT_LE(long_name.rect.width(), 60.0f);
  ASSERT_TRUE(drive_->hover(a.with(kBrushNameSalt)));
  EXPECT_NE(drive_->log().find_by_label("tooltip", "A very long brush name indeed"), nullptr);
  ASSERT_TRUE(drive_->hover(b.with(kBrushNameSalt)));
  EXPECT_EQ(record(b.with(kBrushNameSalt)).label, "Ink");
  EXPECT_EQ(drive_->log().find_by_label("tooltip", "Ink"), nullptr);
  ASSERT_TRUE(drive_->hover(a.with(kBrushNameSalt)));  // hover alone is not a click
  EXPECT_EQ(name_clicks, 0);
  ASSERT_TRUE(drive_->click(a.with(kBrushNameSalt)));
  EXPECT_EQ(name_clicks, 1);

  ASSERT_TRUE(drive_->click(b.with(kBrushDeleteSalt)));
  EXPECT_TRUE(delete_b);
  EXPECT_FALSE(delete_a);
  drive_->step();
  EXPECT_TRUE(delete_b) << "the button never clears the host's flag";
}

TEST_F(StripBodiesTest, ObjectsAppearUnderOneHeaderPerLayerInFirstObjectOrder) {
  const std::vector<std::uint64_t> keys{10, 20, 10, 30};
  const std::vector<GraphicLayerEntry> layers{{"Inks", 10, 4, true}, {"Colours", 20, 7, false}};
  std::vector<std::pair<std::uint64_t, std::string>> row_calls;
  std::vector<AppCommand> out;
  build([&](Ui& ui) {
    row_calls.clear();
    show_objects_by_layer(
        ui, {keys, layers, "ink"},
        [&](Ui&, std::uint64_t key, std::string_view search, float indent, std::vector<AppCommand>&) {
          EXPECT_EQ(indent, 0.0f);
          row_calls.emplace_back(key, std::string(search));
        },
        out);
  });
  EXPECT_EQ(row_calls, (std::vector<std::pair<std::uint64_t, std::string>>{{10, "ink"}, {20, "ink"}, {30, "ink"}}));
  const WidgetRecord* inks = drive_->log().find_by_label("button", "Inks");
  const WidgetRecord* colours = drive_->log().find_by_label("button", "Colours");
  ASSERT_NE(inks, nullptr);
  ASSERT_NE(colours, nullptr);
  EXPECT_LT(inks->rect.min.y, colours->rect.min.y);
  const WidgetRecord* note = drive_->log().find_by_label("label", std::string(kGraphicLayerLockedNote));
  ASSERT_NE(note, nullptr);
  EXPECT_GT(note->rect.min.y, colours->rect.min.y);  // only under the locked layer
  drive_->click_at(colours->rect.center());
  EXPECT_EQ(out, (std::vector<AppCommand>{{kCodeSelectLayer, std::int64_t{7}}}));

  out.clear();
  build([&](Ui& ui) { show_objects_by_layer(ui, {{}, layers, ""}, nullptr, out); });
  EXPECT_EQ(drive_->log().find_by_label("button", "Inks"), nullptr);
}

TEST_F(StripBodiesTest, ThemedCheckboxTintsOnlyWhileChecked) {
  EXPECT_EQ(accent_hover_tint(Color32::from_rgb(250, 100, 20)), Color32::from_rgb(255, 116, 36));
  EXPECT_EQ(accent_hover_tint(Color32::from_rgba_premultiplied(239, 240, 0, 128)), Color32::from_rgb(255, 255, 16));
  bool on = false;
  build([&](Ui& ui) { accent_checkbox(ui, "tinted", on, Color32::from_rgb(250, 100, 20), "Snap"); });
  ASSERT_TRUE(drive_->click(kWidgetTestRoot.with("tinted")));
  EXPECT_TRUE(on);
  EXPECT_EQ(record(kWidgetTestRoot.with("tinted")).value, "true");

  bool rich_on = true;
  build([&](Ui& ui) {
    accent_checkbox(ui, "rich", rich_on, Color32::from_rgb(250, 100, 20), RichText("Bold").with_style(TextStyle::heading));
  });
  EXPECT_EQ(record(kWidgetTestRoot.with("rich")).label, "Bold");
  ASSERT_TRUE(drive_->click(kWidgetTestRoot.with("rich")));
  EXPECT_FALSE(rich_on);
}

TEST_F(StripBodiesTest, ColourMenusQueueTheirCommandOnlyForANewColour) {
  for (auto [code, show] : {std::pair{kCodeComicBorderColor, &show_border_color_menu_body},
                            std::pair{kCodeComicFillColor, &show_fill_color_menu_body}}) {
    std::array<std::uint8_t, 3> current{40, 80, 120};
    std::vector<AppCommand> out;
    build([&](Ui& ui) {
      const std::size_t before = out.size();
      show(ui, current, out);
      // As the command's execution after the pass would.
      if (out.size() > before) {
        const auto& rgba = *std::get<commands::ColorPayload>(out.back().payload).rgba;
        current = {rgba[0], rgba[1], rgba[2]};
      }
    });
    const WidgetRecord* swatch = drive_->log().find_by_label("color_button", "");
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(swatch->value, "#285078");
    drive_->click_at(swatch->rect.center());
    drive_->step();
    std::vector<WidgetRecord> sliders;
    for (const WidgetRecord& r : drive_->log().records()) {
      if (r.kind == "slider") sliders.push_back(r);
    }
    ASSERT_EQ(sliders.size(), 3u) << "the popup holds red, green and blue";
    // Red to 0 at the track's left end.
    drive_->click_at({sliders[0].rect.min.x + 1.0f, sliders[0].rect.center().y});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], (AppCommand{code, commands::ColorPayload{std::array<std::uint8_t, 4>{0, 80, 120, 255}}}));
    // Picking the colour in force again queues nothing.
    out.clear();
    drive_->step();
    drive_->click_at({sliders[0].rect.min.x + 1.0f, sliders[0].rect.center().y});
    EXPECT_TRUE(out.empty());
  }
}

TEST_F(StripBodiesTest, IndexedRowsKeepTheirMemoryPerIndex) {
  std::vector<Id> ids;
  build([&](Ui& ui) {
    ids.clear();
    show_indexed_rows(ui, 3, [&](Ui& row, std::size_t) { ids.push_back(row.make_id("node")); });
  });
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_NE(ids[1], ids[2]);
  EXPECT_EQ(ids[2], kWidgetTestRoot.with(std::uint64_t{2}).with("node"));
}

TEST_F(StripBodiesTest, FittedRowsNarrowTheirSliderWithoutTouchingTheStyle) {
  float value = 0.5f;
  float full_width = 0.0f;
  float fitted_width = 0.0f;
  const float style_width = ctx_.style().spacing.slider_width;
  build([&](Ui& ui) {
    ParamWidget<float> w{.range = {0, 1}, .value = value, .param = i18n::ParamId::LayerOpacity};
    Ui narrow = ui.child_ui(Rect::from_min_size({0, 0}, {150, 40}), Layout::left_to_right());
    fitted_width = show_fitted_param_row(narrow, w).rect.width();
    Ui wide = ui.child_ui(Rect::from_min_size({0, 100}, {700, 40}), Layout::left_to_right());
    full_width = show_fitted_param_row(wide, w).rect.width();
    EXPECT_EQ(ui.style().spacing.slider_width, style_width);
  });
  EXPECT_LT(fitted_width, full_width);
  EXPECT_FLOAT_EQ(full_width - fitted_width, style_width - 24.0f);
}

}  // namespace
}  // namespace tamsel::ui::shell

namespace tamsel::ui::shell {
namespace {

// The Selective Color rows keep 16-bit amounts: a stored value outside the
// row's range shows at its nearer end, and a typed value beyond what 16 bits
// hold is stored saturated.
TEST_F(StripBodiesTest, SixteenBitRowsClampWhatTheyShowAndStore) {
  std::int16_t amount = 500;
  double max = 100.0;
  bool changed = false;
  build([&](Ui& ui) {
    ParamWidget<std::int16_t> w{.range = {-100, max}, .value = amount, .param = i18n::ParamId::SelectiveCyan};
    changed |= show_param_row_i16(ui, w).changed();
  });
  const Id field = param_field_id(kWidgetTestRoot, i18n::ParamId::SelectiveCyan);
  EXPECT_EQ(record(field).value, "100%");
  EXPECT_EQ(amount, 500) << "showing a value never writes it";
  EXPECT_FALSE(changed);

  max = 40000.0;
  drive_->step();
  ASSERT_TRUE(drive_->double_click(field));
  replace_text("40000");
  EXPECT_EQ(amount, 32767);
  EXPECT_TRUE(changed);
}

}  // namespace
}  // namespace tamsel::ui::shell
