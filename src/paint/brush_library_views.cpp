#include "paint/brush_library_views.h"

#include <algorithm>

#include "common/parallel.h"

namespace tamsel::paint {

namespace {

template <class T>
SharedList<T> make_view_list(std::vector<T> items) {
  return std::make_shared<const std::vector<T>>(std::move(items));
}

template <class F>
SharedList<std::string> preset_text_view(std::span<const BrushData> presets, F field) {
  std::vector<std::string> out;
  out.reserve(presets.size());
  for (const BrushData& b : presets) out.push_back(field(b));
  return make_view_list(std::move(out));
}

void rebuild_brush_views(BrushLibraryViews& views, const BrushLibraryInputs& in, const BrushPreviewServices& services) {
  views.preset_names = preset_text_view(in.presets, [](const BrushData& b) { return b.name; });
  views.preset_tags = make_view_list(services.preset_tags ? services.preset_tags(in.presets)
                                                          : std::vector<std::vector<std::string>>{});
  std::vector<std::pair<std::string, std::vector<std::string>>> paired;
  const std::size_t n = std::min(views.preset_names->size(), views.preset_tags->size());
  paired.reserve(n);
  for (std::size_t i = 0; i < n; ++i) paired.emplace_back((*views.preset_names)[i], (*views.preset_tags)[i]);
  views.preset_name_tags = make_view_list(std::move(paired));
  views.preset_second_texts = preset_text_view(in.presets, [](const BrushData& b) { return b.folder; });
  views.preset_third_texts = preset_text_view(in.presets, [](const BrushData& b) { return b.pack; });
  views.library_entry_names = make_view_list(std::vector<std::string>(in.library_entries.begin(), in.library_entries.end()));
}

// Loads the images under `name`, releasing the textures they replace.
void replace_brush_textures(std::vector<TextureHandle>& handles, std::string_view name,
                            const std::vector<RgbaImage>& images, ThumbnailTextures& textures) {
  for (TextureHandle h : handles) textures.release_texture(h);
  handles.clear();
  for (const RgbaImage& image : images) handles.push_back(textures.load_texture(name, image));
}

}  // namespace

BrushLibraryViews::BrushLibraryViews()
    : preset_names(make_view_list(std::vector<std::string>{})),
      preset_tags(make_view_list(std::vector<std::vector<std::string>>{})),
      preset_name_tags(make_view_list(std::vector<std::pair<std::string, std::vector<std::string>>>{})),
      preset_second_texts(make_view_list(std::vector<std::string>{})),
      preset_third_texts(make_view_list(std::vector<std::string>{})),
      library_entry_names(make_view_list(std::vector<std::string>{})) {}

void release_brush_textures(BrushLibraryViews& views, ThumbnailTextures& textures) {
  replace_brush_textures(views.brush_thumb_textures, kBrushThumbTextureName, {}, textures);
  replace_brush_textures(views.wizard_thumb_textures, kWizardThumbTextureName, {}, textures);
  if (views.ribbon_texture != 0) textures.release_texture(std::exchange(views.ribbon_texture, 0));
}

BrushViewsOutcome refresh_brush_views_and_textures(BrushLibraryViews& views, const BrushLibraryInputs& in,
                                                   const BrushPreviewServices& services,
                                                   ThumbnailTextures& textures) {
  BrushViewsOutcome outcome;
  if (views.brush_library_changed) {
    // A clock that went backwards counts as no time passed.
    const Duration elapsed = !views.brush_views_built_at ? kBrushViewsInterval
                             : in.now > *views.brush_views_built_at ? in.now - *views.brush_views_built_at
                                                                     : Duration::zero();
    if (elapsed < kBrushViewsInterval) {
      outcome.redraw_after = kBrushViewsInterval - elapsed;
    } else {
      rebuild_brush_views(views, in, services);
      views.brush_library_changed = false;
      views.brush_views_built_at = in.now;
      outcome.views_rebuilt = true;
    }
  }

  if (views.brush_thumbnails_stale) {
    std::vector<RgbaImage> images(in.presets.size());
    parallel_for_rows(in.presets.size(), 1, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) {
        images[i] = services.render_preview_stroke(in.presets[i], kBrushThumbWidth, kBrushThumbHeight);
      }
    });
    replace_brush_textures(views.brush_thumb_textures, kBrushThumbTextureName, images, textures);
    views.brush_thumbnails_stale = false;
  }

  if (!views.wizard_thumbnails_loaded) {
    std::vector<RgbaImage> images;
    images.reserve(kBrushMarkKindCount);
    for (std::uint8_t kind = 0; kind < kBrushMarkKindCount; ++kind) {
      images.push_back(
          services.render_preview_stroke(services.brush_from_mark_kind(kind), kWizardThumbWidth, kWizardThumbHeight));
    }
    replace_brush_textures(views.wizard_thumb_textures, kWizardThumbTextureName, images, textures);
    views.wizard_thumbnails_loaded = true;
  }

  if (outcome.views_rebuilt || views.ribbon_key != in.ribbon_key) {
    const RgbaImage ribbon = services.render_preview_stroke(in.active_brush, kRibbonWidth, kRibbonHeight);
    const TextureHandle loaded = textures.load_texture(kBrushRibbonTextureName, ribbon);
    if (views.ribbon_texture != 0) textures.release_texture(views.ribbon_texture);
    views.ribbon_texture = loaded;
    views.ribbon_key = in.ribbon_key;
  }
  return outcome;
}

}  // namespace tamsel::paint
