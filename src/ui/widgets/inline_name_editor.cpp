#include "ui/widgets/inline_name_editor.h"

#include <algorithm>

#include "i18n/catalogue.h"
#include "ui/widgets/theme.h"

namespace tamsel::ui {

namespace {

constexpr float kNameFieldMinWidth = 48.0f;
constexpr float kNameFieldMaxWidth = 150.0f;

// The edit text; none (or no entry at all) means the row is not edited.
struct InlineNameEdit {
  std::optional<std::string> text;
};

}  // namespace

Id inline_name_editor_id(std::string_view fixed_name, std::uint64_t item_key) {
  return Id::from_name(fixed_name).with(item_key);
}

Id inline_name_field_id(Id editor_id) { return editor_id.with("field"); }

InlineNameResult inline_name_editor(Ui& ui, Id editor_id, std::string_view current_name, bool emphasis) {
  Context& ctx = ui.ctx();
  TempMemory& memory = ctx.memory();
  const InlineNameEdit* edit = memory.get<InlineNameEdit>(editor_id);
  if (!edit || !edit->text) {
    RichText text(current_name);
    if (emphasis) text.with_font(FontId{ui.style().font(TextStyle::body).size, FontFamily::named("semibold")});
    const Response label = ui.label(text, Sense::click_only(), editor_id);
    if (label.double_clicked()) {
      memory.insert(editor_id, InlineNameEdit{std::string(current_name)});
      // Focused before it is first drawn, so typing starts at once; and drawn
      // on the next frame, not on the next input.
      ctx.request_focus(inline_name_field_id(editor_id));
      ctx.request_repaint();
    }
    return {label, std::nullopt};
  }

  std::string text = *edit->text;
  const Id field_id = inline_name_field_id(editor_id);
  const float width = std::clamp(ui.available_width(), kNameFieldMinWidth, kNameFieldMaxWidth);
  const Rect rect = ui.allocate_space({width, ui.style().spacing.interact_size.y});
  TextEditOptions options;
  options.text_color = theme_palette(ctx).text;
  const Response field = ui.text_edit_at(rect, field_id, text, options);
  if (!field.has_focus() && !field.lost_focus()) ctx.request_focus(field_id);

  // Escape first: an Escape that also takes the focus away cancels.
  if (ui.input().key_pressed(Key::escape)) {
    memory.insert(editor_id, InlineNameEdit{});
    ctx.surrender_focus(field_id);
    ctx.request_repaint();  // the label comes back without waiting for input
    return {};
  }
  if (field.lost_focus()) {
    memory.insert(editor_id, InlineNameEdit{});
    ctx.request_repaint();
    const std::string_view trimmed = i18n::trim_unicode_white_space(text);
    if (trimmed.empty() || trimmed == current_name) return {};
    return {std::nullopt, std::string(trimmed)};
  }
  if (field.changed()) memory.insert(editor_id, InlineNameEdit{std::move(text)});
  return {};
}

}  // namespace tamsel::ui
