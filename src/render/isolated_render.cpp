#include "render/isolated_render.h"

#include <algorithm>

#include "document/composite_order.h"
#include "render/flattened_image.h"

namespace tamsel::render {

document::Document isolated_document_copy(const document::Document& doc, const IsolationRequest& request) {
  document::Document copy;
  copy.layers.reserve(doc.layers.size());
  for (const document::Layer& layer : doc.layers) {
    copy.layers.push_back(layer.clone());
    copy.layers.back().visible = false;
  }
  for (const std::size_t index : request.shown)
    if (index < copy.layers.size()) copy.layers[index].visible = true;
  copy.selected_layers = doc.selected_layers;
  copy.active_layer = doc.active_layer;
  copy.folders = doc.folders;
  copy.folder_masks = doc.folder_masks;
  copy.shared_gradients = doc.shared_gradients;
  copy.symbol_definitions = doc.symbol_definitions;
  copy.next_layer_id = doc.next_layer_id;
  copy.next_folder_id = doc.next_folder_id;
  copy.grid_tile_count = doc.grid_tile_count;
  copy.grid_columns = doc.grid_columns;
  copy.revision = doc.revision;
  copy.change_stamp = doc.change_stamp;
  if (request.keep_paper) copy.paper_color = doc.paper_color;
  if (request.neutral_folders_of && *request.neutral_folders_of < doc.layers.size()) {
    for (const std::uint64_t folder_id :
         document::layer_folder_path(doc, doc.layers[*request.neutral_folders_of])) {
      copy.folder_masks.erase(folder_id);
      const auto it = std::find_if(copy.folders.begin(), copy.folders.end(),
                                   [&](const document::Folder& f) { return f.id == folder_id; });
      if (it == copy.folders.end()) continue;
      if (!request.keep_pass_through || it->blend_mode != document::BlendMode::pass_through)
        it->blend_mode = document::BlendMode::normal;
      it->opacity = 1.0f;
      if (request.show_hidden_folders) it->visible = true;
    }
  }
  return copy;
}

Result<std::vector<std::uint8_t>> render_isolated_layers(const CanvasRenderInputs& inputs,
                                                         const IsolationRequest& request) {
  if (!inputs.device.is_valid() || !inputs.tiles || !inputs.resources || !inputs.document || inputs.width == 0 ||
      inputs.height == 0)
    return make_error(ErrorCode::invalid, "nothing to render the layers with");
  const document::Document copy = isolated_document_copy(*inputs.document, request);
  CanvasRenderInputs isolated = inputs;
  isolated.document = &copy;
  isolated.transforms.clear();
  isolated.animation = false;
  CanvasRenderer renderer;
  CanvasRenderState state;
  std::vector<std::uint8_t> marks;
  std::vector<std::vector<std::uint8_t>> levels;
  gpu::Device device = inputs.device;
  gpu::Queue queue = inputs.queue;
  std::optional<std::vector<std::uint8_t>> image = prepare_canvas_readback(
      {},
      [&] {
        mark_all_canvas_tiles(marks, isolated.width, isolated.height);
        return renderer.render_canvas_full(isolated, state, {marks, levels});
      },
      device, queue, inputs.resources->canvas, {inputs.width, inputs.height});
  if (!image) return make_error(ErrorCode::io, "the layers could not be rendered and read back");
  return std::move(*image);
}

}  // namespace tamsel::render
