// The built-in dialog bodies: until a dialog's own body lands, it shows its
// heading, what the host prepared for it, and one way out that closes it the
// way its rule expects (so no dialog can hold the window for good). The
// application's notice has its own body already.

#include <string>

#include "ui/shell/modal_host.h"
#include "ui/shell/prompt_bodies.h"

namespace tamsel::ui::shell {

namespace {

// Fills the out-slot a dialog's close rule reads with "give up".
void minimal_body_give_up(DialogBodyIo& io) {
  using HD = HostedDialog;
  switch (io.dialog) {
    case HD::page_setup: io.commands.push_back({kCodeClosePageSetup, {}}); break;
    case HD::export_book_pages: io.pending = {kCodeCloseExportBookPages, {}}; break;
    case HD::export_animation: io.pending = {kCodeCloseExportAnimation, {}}; break;
    case HD::export_as: io.local.assign(1, {kCodeCloseExportAs, {}}); break;
    case HD::import: io.local.assign(1, {kCodeCloseImport, {}}); break;
    case HD::filter_dialog:
    case HD::layer_effects:
    case HD::pressure_calibration: io.choice = 0; break;
    case HD::vectorize_layer:
      io.commands.push_back({kCodeCancelVectorize, {}});
      io.done = true;
      break;
    case HD::proof_setup: io.done = true; break;
    case HD::keyboard_shortcuts: io.commands.push_back({kCodeCloseShortcutsEditor, {}}); break;
    case HD::watermark: io.shell.dialogs.watermark_window_open = false; break;
    default: io.close = true; break;
  }
}

}  // namespace

void DialogBodies::show_body(Ui& ui, DialogBodyIo& io) {
  using HD = HostedDialog;
  const HostedDialogs& d = io.shell.dialogs;
  if (io.dialog == HD::message && d.message_dialog) {
    if (show_notice_dialog(ui, d.message_dialog->title, d.message_dialog->message)) io.close = true;
    return;
  }
  const bool tool_window = io.dialog == HD::filter_dialog || io.dialog == HD::layer_effects ||
                           io.dialog == HD::vectorize_layer || io.dialog == HD::proof_setup ||
                           io.dialog == HD::keyboard_shortcuts || io.dialog == HD::watermark ||
                           io.dialog == HD::customize_theme || io.dialog == HD::pressure_calibration;
  if (!tool_window) ui.heading(hosted_dialog_title(io.dialog, io.shell));
  if (io.dialog == HD::rasterize_notice && d.rasterize_notice) ui.label(RichText(*d.rasterize_notice).wrapped());
  if (!io.text.empty()) ui.label(RichText(io.text).wrapped());
  ui.add_space(8.0f);
  if (ui.button("minimal_close", "Close").clicked()) minimal_body_give_up(io);
}

}  // namespace tamsel::ui::shell
