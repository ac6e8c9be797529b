#include "ui/shell/tabs_document_strip.h"

#include "i18n/language.h"
#include "ui/shell/dock_commands.h"

namespace tamsel::ui {

Id document_tab_id(const Ui& ui, std::uint64_t index) { return ui.make_id("document_tab").with(index).with("tab"); }

Id document_tab_close_id(const Ui& ui, std::uint64_t index) {
  return ui.make_id("document_tab").with(index).with("close");
}

std::string document_tab_label(const DocumentTabLabel& tab) {
  return tab.dirty ? tab.title + " \u2022" : tab.title;
}

void show_document_tabs(Ui& ui, const DocumentTabStripInputs& in) {
  ui.spacing_mut().item_spacing.x = 4.0f;
  for (std::uint64_t i = 0; i < in.tabs.size(); ++i) {
    const DocumentTabLabel& tab = in.tabs[i];
    const bool active = i == in.active;
    ui.push_id("document_tab", [&](Ui& scope) {
      scope.push_id(i, [&](Ui& row) {
        ButtonOptions options;
        options.selected = active;
        options.frame = false;
        if (active) options.text_color = in.active_text;
        const Response r = row.button("tab", document_tab_label(tab), options);
        r.on_hover_text(i18n::translate(tab.dirty ? "shell.tabs.unsaved_click_to_switch" : "shell.tabs.click_to_switch"));
        if (r.clicked() && !active && in.commands) in.commands->push_back(make_index_command(kCodeSwitchDocumentTab, i));
        ButtonOptions close;
        close.frame = false;
        const Response c = row.button("close", "\uE4F6", close);
        c.on_hover_text(i18n::translate("shell.tabs.close_document"));
        if (c.clicked() && in.commands) in.commands->push_back(make_index_command(kCodeCloseDocumentTab, i));
      });
    });
    if (i + 1 < in.tabs.size()) {
      const auto [strip, space] = ui.allocate_exact_size({1.0f, ui.style().spacing.interact_size.y}, Sense::hover());
      ui.record_widget(space, "divider", "", "");
      const float x = strip.center().x;
      ui.painter().line_segment({x, strip.min.y}, {x, strip.max.y}, Stroke{1.0f, in.divider});
    }
  }
}

void show_document_tabs_host(Ui& ui, const ThemePalette& palette, const std::vector<DocumentTabLabel>& tabs,
                             std::uint64_t active, std::vector<commands::AppCommand>& commands) {
  const Rect area = ui.max_rect();
  ui.painter().line_segment({area.min.x, area.max.y - 0.5f}, {area.max.x, area.max.y - 0.5f},
                            Stroke{1.0f, palette.separator});
  ui.horizontal([&](Ui& row) {
    show_document_tabs(row, DocumentTabStripInputs{tabs, active, palette.on_accent, palette.separator, &commands});
  });
}

}  // namespace tamsel::ui
