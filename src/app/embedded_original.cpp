#include "app/embedded_original.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "app/app_state.h"
#include "app/cmd_services.h"
#include "app/notice.h"
#include "common/utf.h"
#include "paint/brushlib_shared.h"
#include "platform/staging_file.h"

namespace tamsel::app {

namespace {

constexpr std::uint64_t kReplacePromptExportOriginal = 12;

const document::Layer* original_layer(AppState& app, std::uint64_t id) {
  if (!app.documents.document_open || !app.documents.document) return nullptr;
  const document::Layer* layer = document::find_layer(*app.documents.document, id);
  return layer && layer->embedded_file ? layer : nullptr;
}

// Writes `bytes` through a staging file; a file that appeared at `path` is
// never replaced unless `replace`.
Status write_original_bytes(const std::filesystem::path& path, std::string_view bytes, bool replace) {
  if (replace) return platform::save_bytes_via_staging_file(path, bytes);
  auto staged = platform::prepare_staged_save(path);
  if (!staged) return staged.error();
  if (staged->destination.identity) {
    return make_error(ErrorCode::io, platform::abandon_staged_file(std::move(*staged), "the file already exists"));
  }
  const int fd = staged->staging.file.get();
  Status written = platform::write_all(fd, bytes);
  if (written) written = platform::sync_staging_file(fd);
  if (!written) {
    return make_error(ErrorCode::io, platform::abandon_staged_file(std::move(*staged), written.error().message));
  }
  return platform::persist_staging_file(*staged);
}

}  // namespace

std::string clean_offered_file_name(std::string_view name) {
  std::string out;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || ch == '/' || ch == '\\') continue;
    out.push_back(ch);
  }
  out.erase(0, out.find_first_not_of('.'));
  if (out.empty() || !is_valid_utf8(out)) return "smart-object-original";
  return out;
}

std::string original_filter_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name == ".." || dot + 1 == name.size()) return "dat";
  std::string ext(name.substr(dot + 1));
  if (!is_valid_utf8(ext)) return "dat";
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return ext;
}

void export_original(AppState& app) {
  if (!app.documents.document_open || !app.documents.document) return;
  const document::Document& doc = *app.documents.document;
  if (doc.active_layer >= doc.layers.size() || !doc.layers[doc.active_layer].embedded_file) return;
  const std::uint64_t layer_id = doc.layers[doc.active_layer].id;
  const std::string name = clean_offered_file_name(
      paint::smart_object_original_name(doc.layers[doc.active_layer].embedded_file->file_name));
  CommandServices& services = command_services(app);
  services.leave_vector_mask_edit(app);
  platform::SaveFileDialogRequest request;
  request.title = "Export Original";
  request.file_name = name;
  request.filters = {{"Original file", {original_filter_extension(name)}}};
  auto chosen = services.show_save_file_dialog(request);
  if (!chosen) {
    set_notice(app, "Export Original", chosen.error().message);
    return;
  }
  if (!chosen.value()) return;
  const std::filesystem::path path = *chosen.value();
  std::error_code ec;
  if (std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found) {
    write_original_file(app, path, layer_id, false);
    return;
  }
  app.shell.dialogs.replace_prompt = ui::ReplacePrompt{path.string(), kReplacePromptExportOriginal, 0};
  app.cmd.export_original_layer = layer_id;
}

void write_original_file(AppState& app, const std::filesystem::path& path, std::uint64_t layer_id, bool replace) {
  const document::Layer* layer = original_layer(app, layer_id);
  if (!layer) return;
  const std::vector<std::uint8_t>& bytes = layer->embedded_file->bytes;
  const Status written = write_original_bytes(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), replace);
  if (!written) {
    set_notice(app, "Export Original", path.string() + " could not be written: " + written.error().message);
    return;
  }
  ui::CanvasNotice n;
  n.title = "Original exported";
  n.body = paint::smart_object_original_name(layer->embedded_file->file_name);
  app.shell.canvas_notice = std::move(n);
  app.frame.redraw_requested = true;
}

}  // namespace tamsel::app
