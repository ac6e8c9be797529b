#include "ui/texture_store.h"

#include <algorithm>
#include <unordered_map>

#include "common/panic.h"

namespace tamsel::ui {
namespace detail {

struct TextureStoreShared {
  std::mutex mutex;
  TextureId next_id = kFontAtlasTextureId + 1;
  std::vector<TextureUpload> pending_set;
  std::vector<TextureId> pending_free;
  std::unordered_map<TextureId, TextureUpload> live;
};

struct TextureEntry {
  std::weak_ptr<TextureStoreShared> store;
  TextureId id = 0;
  std::string name;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  ~TextureEntry() {
    if (auto s = store.lock()) {
      std::lock_guard lock(s->mutex);
      s->live.erase(id);
      s->pending_free.push_back(id);
    }
  }
};

}  // namespace detail

bool ColorImage::is_well_formed() const {
  return width <= kMaxTextureSide && height <= kMaxTextureSide &&
         rgba.size() == std::size_t{width} * height * 4;
}

namespace {

void queue_texture_upload(detail::TextureStoreShared& s, TextureId id, ColorImage image, TextureOptions options) {
  if (!image.is_well_formed()) panic("texture image size does not match its pixel buffer");
  TextureUpload up{id, std::make_shared<const ColorImage>(std::move(image)), options};
  std::lock_guard lock(s.mutex);
  s.live[id] = up;
  s.pending_set.push_back(std::move(up));
}

}  // namespace

TextureId TextureHandle::id() const { return entry_ ? entry_->id : 0; }

const std::string& TextureHandle::name() const {
  static const std::string empty;
  return entry_ ? entry_->name : empty;
}

Vec2 TextureHandle::size() const {
  if (!entry_) return {};
  return {static_cast<float>(entry_->width), static_cast<float>(entry_->height)};
}

void TextureHandle::set(ColorImage image, TextureOptions options) {
  if (!entry_) return;
  auto store = entry_->store.lock();
  if (!store) return;
  entry_->width = image.width;
  entry_->height = image.height;
  queue_texture_upload(*store, entry_->id, std::move(image), options);
}

TextureStore::TextureStore() : shared_(std::make_shared<detail::TextureStoreShared>()) {}
TextureStore::~TextureStore() = default;

TextureHandle TextureStore::load(std::string name, ColorImage image, TextureOptions options) {
  auto entry = std::make_shared<detail::TextureEntry>();
  entry->store = shared_;
  entry->name = std::move(name);
  entry->width = image.width;
  entry->height = image.height;
  {
    std::lock_guard lock(shared_->mutex);
    entry->id = shared_->next_id++;
  }
  queue_texture_upload(*shared_, entry->id, std::move(image), options);
  return TextureHandle(std::move(entry));
}

TexturesDelta TextureStore::take_delta() {
  std::lock_guard lock(shared_->mutex);
  TexturesDelta out;
  out.free = std::move(shared_->pending_free);
  shared_->pending_free.clear();
  for (auto& up : shared_->pending_set) {
    // A texture released after its upload was queued needs no upload.
    if (std::find(out.free.begin(), out.free.end(), up.id) == out.free.end()) out.set.push_back(std::move(up));
  }
  shared_->pending_set.clear();
  return out;
}

std::vector<TextureUpload> TextureStore::snapshot() const {
  std::lock_guard lock(shared_->mutex);
  std::vector<TextureUpload> out;
  out.reserve(shared_->live.size());
  for (const auto& [id, up] : shared_->live) out.push_back(up);
  return out;
}

std::size_t TextureStore::live_count() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->live.size();
}

}  // namespace tamsel::ui
