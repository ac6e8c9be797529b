#include "ui/context.h"

#include <misc/freetype/imgui_freetype.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "common/utf.h"
#include "i18n/builtin_catalogues.h"
#include "ui/context_impl.h"
#include "ui/ui.h"

namespace tamsel::ui {

using bridge::fold_id;
using bridge::from_im;
using bridge::to_im;

namespace {

// ImGui's KeysDown[] is indexed by our Key values.
void map_imgui_keys(ImGuiIO& io) {
  const std::pair<ImGuiKey_, Key> map[] = {
      {ImGuiKey_Tab, Key::tab},         {ImGuiKey_LeftArrow, Key::arrow_left}, {ImGuiKey_RightArrow, Key::arrow_right},
      {ImGuiKey_UpArrow, Key::arrow_up}, {ImGuiKey_DownArrow, Key::arrow_down}, {ImGuiKey_PageUp, Key::page_up},
      {ImGuiKey_PageDown, Key::page_down}, {ImGuiKey_Home, Key::home},        {ImGuiKey_End, Key::end},
      {ImGuiKey_Insert, Key::insert},   {ImGuiKey_Delete, Key::delete_},       {ImGuiKey_Backspace, Key::backspace},
      {ImGuiKey_Space, Key::space},     {ImGuiKey_Enter, Key::enter},          {ImGuiKey_Escape, Key::escape},
      {ImGuiKey_KeyPadEnter, Key::keypad_enter}, {ImGuiKey_A, Key::a},         {ImGuiKey_C, Key::c},
      {ImGuiKey_V, Key::v},             {ImGuiKey_X, Key::x},                  {ImGuiKey_Y, Key::y},
      {ImGuiKey_Z, Key::z},
  };
  for (const auto& [im, ours] : map) io.KeyMap[im] = static_cast<int>(ours);
}

const char* clipboard_get(void* user) {
  return static_cast<Context::Impl*>(user)->clipboard.c_str();
}
void clipboard_set(void* user, const char* text) {
  auto* impl = static_cast<Context::Impl*>(user);
  impl->clipboard = text ? text : "";
  impl->copied_text = impl->clipboard;
}

// Ranges every text font is asked for at start: Latin with its first
// extension, general punctuation, the euro sign and the replacement character.
// The catalogues' own characters (all five languages) come on top; anything
// else (icons included) is added when a text first shows it.
constexpr char32_t kBaseTextRanges[][2] = {
    {0x0020, 0x017F}, {0x2010, 0x2027}, {0x2030, 0x203A}, {0x20AC, 0x20AC}, {0x2122, 0x2122}, {0xFFFD, 0xFFFD},
};
constexpr char32_t kPrivateUseFirst = 0xE000;
constexpr char32_t kPrivateUseLast = 0xF8FF;

const std::set<char32_t>& catalogue_codepoints() {
  static const std::set<char32_t> points = [] {
    std::set<char32_t> out;
    for (const char* tag : {"en-US", "de", "ja", "fr", "es"}) {
      const std::string_view text = i18n::builtin_catalogue_text(tag);
      for (std::size_t pos = 0; pos < text.size();) {
        char32_t cp = 0;
        const std::size_t n = decode_utf8_at(text, pos, cp);
        pos += n ? n : 1;
        if (cp >= 0x80) out.insert(cp);
      }
    }
    return out;
  }();
  return points;
}

std::vector<ImWchar> ranges_from(const std::set<char32_t>& points, bool with_base) {
  std::vector<ImWchar> out;
  if (with_base) {
    for (const auto& r : kBaseTextRanges) {
      out.push_back(static_cast<ImWchar>(r[0]));
      out.push_back(static_cast<ImWchar>(r[1]));
    }
  }
  for (char32_t cp : points) {
    out.push_back(static_cast<ImWchar>(cp));
    out.push_back(static_cast<ImWchar>(cp));
  }
  out.push_back(0);
  return out;
}

}  // namespace

// ---------------------------------------------------------------- Impl

Context::Impl::Impl(Context& owner) : self(owner) {
  atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  imgui = ImGui::CreateContext(&atlas);
  const ImGuiContextScope imgui_scope(imgui);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  io.ClipboardUserData = this;
  io.GetClipboardTextFn = clipboard_get;
  io.SetClipboardTextFn = clipboard_set;
  io.MouseDoubleClickTime = 0.3f;
  map_imgui_keys(io);
  dark_style = default_dark_style();
  light_style = default_light_style();
  fonts = FontDefinitions::toolkit_default();
  refresh_style_snapshot();
}

Context::Impl::~Impl() {
  release_borrowed_font_data();
  ImGui::DestroyContext(imgui);
}

void Context::Impl::release_borrowed_font_data() {
  // Font files are lent to the atlas (marked as owned so ImGui does not copy
  // tens of megabytes per font size); take them back before it frees anything.
  for (ImFontConfig& cfg : atlas.ConfigData) {
    if (borrowed_font_data.contains(cfg.FontData)) cfg.FontDataOwnedByAtlas = false;
  }
  borrowed_font_data.clear();
}

void Context::Impl::refresh_style_snapshot() {
  const Style& s = preference == ThemePreference::dark ? dark_style : light_style;
  style_ptr = std::make_shared<const Style>(s);
  // The atlas holds the current style's text fonts; other sizes come back on demand.
  std::vector<std::pair<FontFamily, float>> wanted;
  for (const auto& [ts, font] : s.text_styles) wanted.emplace_back(font.family, font.size);
  if (wanted != wanted_fonts) {
    wanted_fonts.clear();
    for (const auto& [family, size] : wanted) want_font(family, size);
  }
  apply_style_to_imgui();
}

void Context::Impl::apply_style_to_imgui() {
  const ImGuiContextScope imgui_scope(imgui);
  const Style& s = *style_ptr;
  const Visuals& v = s.visuals;
  ImGuiStyle st;
  if (v.dark_mode) ImGui::StyleColorsDark(&st); else ImGui::StyleColorsLight(&st);
  st.WindowPadding = {s.spacing.window_margin.left, s.spacing.window_margin.top};
  st.WindowRounding = v.window_corner_radius.nw;
  st.WindowBorderSize = v.window_stroke.width;
  st.ChildRounding = 0.0f;
  st.PopupRounding = v.menu_corner_radius.nw;
  st.PopupBorderSize = v.window_stroke.width;
  st.FramePadding = to_im(s.spacing.button_padding);
  st.FrameRounding = v.widgets.inactive.corner_radius.nw;
  st.FrameBorderSize = v.widgets.inactive.bg_stroke.width;
  st.ItemSpacing = to_im(s.spacing.item_spacing);
  st.ItemInnerSpacing = {s.spacing.item_spacing.x * 0.5f, s.spacing.item_spacing.y};
  st.IndentSpacing = s.spacing.indent;
  st.ScrollbarSize = s.spacing.scroll.floating ? s.spacing.scroll.floating_width : s.spacing.scroll.bar_width;
  st.ScrollbarRounding = st.ScrollbarSize * 0.5f;
  st.GrabMinSize = s.spacing.scroll.handle_min_length;
  st.GrabRounding = 0.0f;
  st.DisabledAlpha = v.disabled_alpha;
  st.DisplaySafeAreaPadding = {0, 0};
  const Color32 text = v.text_color();
  auto set = [&](ImGuiCol c, Color32 col) { st.Colors[c] = bridge::to_im_vec4(col); };
  set(ImGuiCol_Text, text);
  set(ImGuiCol_TextDisabled, text.gamma_multiply(v.weak_text_alpha));
  set(ImGuiCol_WindowBg, v.window_fill);
  set(ImGuiCol_ChildBg, Color32::transparent());
  set(ImGuiCol_PopupBg, v.window_fill);
  set(ImGuiCol_Border, v.window_stroke.color);
  set(ImGuiCol_BorderShadow, Color32::transparent());
  set(ImGuiCol_FrameBg, v.widgets.inactive.bg_fill);
  set(ImGuiCol_FrameBgHovered, v.widgets.hovered.bg_fill);
  set(ImGuiCol_FrameBgActive, v.widgets.active.bg_fill);
  set(ImGuiCol_TitleBg, v.panel_fill);
  set(ImGuiCol_TitleBgActive, v.panel_fill);
  set(ImGuiCol_TitleBgCollapsed, v.panel_fill);
  set(ImGuiCol_MenuBarBg, v.panel_fill);
  const Color32 handle = v.widgets.inactive.fg_stroke.color;
  set(ImGuiCol_ScrollbarBg, v.extreme_bg_color.gamma_multiply(s.spacing.scroll.dormant_background_opacity));
  set(ImGuiCol_ScrollbarGrab, handle.gamma_multiply(s.spacing.scroll.dormant_handle_opacity));
  set(ImGuiCol_ScrollbarGrabHovered, handle.gamma_multiply(s.spacing.scroll.active_handle_opacity));
  set(ImGuiCol_ScrollbarGrabActive, handle.gamma_multiply(s.spacing.scroll.interact_handle_opacity));
  set(ImGuiCol_CheckMark, v.widgets.inactive.fg_stroke.color);
  set(ImGuiCol_SliderGrab, v.widgets.inactive.fg_stroke.color);
  set(ImGuiCol_SliderGrabActive, v.widgets.active.fg_stroke.color);
  set(ImGuiCol_Button, v.widgets.inactive.weak_bg_fill);
  set(ImGuiCol_ButtonHovered, v.widgets.hovered.weak_bg_fill);
  set(ImGuiCol_ButtonActive, v.widgets.active.weak_bg_fill);
  set(ImGuiCol_Header, v.selection.bg_fill);
  set(ImGuiCol_HeaderHovered, v.widgets.hovered.weak_bg_fill);
  set(ImGuiCol_HeaderActive, v.widgets.active.weak_bg_fill);
  set(ImGuiCol_Separator, v.widgets.noninteractive.bg_stroke.color);
  set(ImGuiCol_ResizeGrip, Color32::transparent());
  set(ImGuiCol_ResizeGripHovered, v.widgets.hovered.bg_fill);
  set(ImGuiCol_ResizeGripActive, v.widgets.active.bg_fill);
  set(ImGuiCol_TextSelectedBg, v.selection.bg_fill.gamma_multiply(0.5f));
  set(ImGuiCol_ModalWindowDimBg, Color32::from_rgba_unmultiplied(0, 0, 0, 90));
  set(ImGuiCol_NavHighlight, v.selection.bg_fill);
  ImGui::GetStyle() = st;
}

void Context::Impl::want_font(const FontFamily& family, float size) {
  constexpr std::size_t kMaxBakedFonts = 24;
  for (const auto& [f, s] : wanted_fonts) {
    if (f == family && std::fabs(s - size) < 0.01f) return;
  }
  if (wanted_fonts.size() >= kMaxBakedFonts) return;
  wanted_fonts.emplace_back(family, size);
  atlas_dirty = true;
}

void Context::Impl::rebuild_atlas() {
  release_borrowed_font_data();
  atlas.Clear();
  baked.clear();
  range_storage.clear();
  std::set<char32_t> text_points = catalogue_codepoints();
  std::set<char32_t> icon_points;
  for (char32_t cp : extra_codepoints) {
    (cp >= kPrivateUseFirst && cp <= kPrivateUseLast ? icon_points : text_points).insert(cp);
  }
  range_storage.push_back(ranges_from(text_points, true));
  range_storage.push_back(ranges_from(icon_points, false));
  const ImWchar* text_ranges = range_storage[0].data();
  const ImWchar* icon_ranges = range_storage[1].data();

  auto add_family = [&](const FontFamily& family, float size) -> ImFont* {
    auto it = fonts.families.find(family);
    if (it == fonts.families.end()) it = fonts.families.find(FontFamily::proportional());
    if (it == fonts.families.end() || it->second.empty()) return nullptr;
    ImFont* font = nullptr;
    bool first = true;
    for (const auto& key : it->second) {
      auto data_it = fonts.font_data.find(key);
      if (data_it == fonts.font_data.end()) continue;
      const FontData& data = data_it->second;
      ImFontConfig cfg;
      cfg.SizePixels = std::max(1.0f, std::round(size * data.scale * atlas_ppp * 4.0f) / 4.0f);
      cfg.MergeMode = !first;
      cfg.FontNo = data.index;
      cfg.GlyphOffset = {0.0f, data.y_offset * atlas_ppp};
      cfg.OversampleH = 1;
      cfg.OversampleV = 1;
      cfg.PixelSnapH = true;
      std::snprintf(cfg.Name, sizeof cfg.Name, "%s", key.c_str());
      ImFont* added = nullptr;
      if (key == kIconFontKey && range_storage[1].size() <= 1) continue;  // no icon asked for yet
      if (!data.bytes) {
        added = atlas.AddFontDefault(&cfg);
      } else {
        cfg.GlyphRanges = key == kIconFontKey ? icon_ranges : text_ranges;
        cfg.FontDataOwnedByAtlas = true;  // lent, not given: see release_borrowed_font_data
        borrowed_font_data.insert(const_cast<std::uint8_t*>(data.bytes->data()));
        added = atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(data.bytes->data()),
                                           static_cast<int>(data.bytes->size()), cfg.SizePixels, &cfg,
                                           cfg.GlyphRanges);
      }
      if (first) font = added;
      first = false;
    }
    return font;
  };

  for (const auto& [family, size] : wanted_fonts) {
    if (ImFont* f = add_family(family, size)) baked.push_back({family, size, f});
  }
  if (!atlas.Build()) {
    // A font that parsed but cannot be rasterised must not stop the program:
    // fall back to the toolkit's built-in font alone.
    release_borrowed_font_data();
    atlas.Clear();
    baked.clear();
    fonts = FontDefinitions::toolkit_default();
    for (const auto& [family, size] : wanted_fonts) {
      if (ImFont* f = add_family(family, size)) baked.push_back({family, size, f});
    }
    atlas.Build();
  }
  atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(kFontAtlasTextureId)));
  {
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &w, &h);
    auto img = std::make_shared<ColorImage>();
    img->width = static_cast<std::uint32_t>(w);
    img->height = static_cast<std::uint32_t>(h);
    img->rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
    atlas_image = std::move(img);
    // The renderer gets its own copy; ImGui needs the pixels only while building.
    atlas.ClearTexData();
  }
  // Codepoints asked for that no font has are not asked for again. Families
  // differ in their fonts, so one family lacking a glyph is not enough.
  if (!baked.empty()) {
    for (auto it = extra_codepoints.begin(); it != extra_codepoints.end();) {
      const bool somewhere = std::any_of(baked.begin(), baked.end(), [&](const BakedFont& b) {
        return b.font->FindGlyphNoFallback(static_cast<ImWchar>(*it)) != nullptr;
      });
      if (!somewhere) {
        unavailable_codepoints.insert(*it);
        it = extra_codepoints.erase(it);
      } else {
        ++it;
      }
    }
  }
  ImGuiIO& io = imgui->IO;
  io.FontGlobalScale = 1.0f / atlas_ppp;
  const FontId body = style_ptr->font(TextStyle::body);
  io.FontDefault = nullptr;
  for (const auto& b : baked) {
    if (b.family == body.family && std::fabs(b.size - body.size) < 0.01f) io.FontDefault = b.font;
  }
  if (!io.FontDefault && !baked.empty()) io.FontDefault = baked.front().font;
  atlas_dirty = false;
  atlas_upload_pending = true;
  ++atlas_generation;
}

ImFont* Context::Impl::font_for(const FontId& font) {
  ImFont* best = nullptr;
  float best_diff = 1e9f;
  for (const auto& b : baked) {
    if (!(b.family == font.family)) continue;
    const float d = std::fabs(b.size - font.size);
    if (d < best_diff) {
      best = b.font;
      best_diff = d;
    }
  }
  if (best_diff >= 0.01f) want_font(font.family, font.size);
  if (!best) best = imgui->IO.FontDefault ? imgui->IO.FontDefault : (baked.empty() ? nullptr : baked.front().font);
  return best;
}

void Context::Impl::note_missing_glyphs(ImFont* font, std::string_view text) {
  if (!font) return;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c < 0x80) {
      ++pos;
      continue;
    }
    char32_t cp = 0;
    const std::size_t n = decode_utf8_at(text, pos, cp);
    pos += n ? n : 1;
    if (cp < 0x80 || cp > 0x10FFFF) continue;
    if (font->FindGlyphNoFallback(static_cast<ImWchar>(cp))) continue;
    if (unavailable_codepoints.contains(cp) || extra_codepoints.contains(cp)) continue;
    // Keeps the atlas within the texture size cap whatever the texts hold.
    constexpr std::size_t kMaxExtraCodepoints = 6000;
    if (extra_codepoints.size() >= kMaxExtraCodepoints) continue;
    // Neighbours of a text character come along (a script's letters sit
    // together), so typing in a new script rebuilds the atlas a few times, not
    // once per character. Icons come one by one.
    if (cp >= kPrivateUseFirst && cp <= kPrivateUseLast) {
      extra_codepoints.insert(cp);
    } else {
      const char32_t first = cp & ~char32_t{0x1F};
      for (char32_t c = first; c < first + 0x20; ++c) {
        if (!unavailable_codepoints.contains(c)) extra_codepoints.insert(c);
      }
    }
    atlas_dirty = true;
  }
}

void Context::Impl::feed_input(const RawInput& raw) {
  for (const auto& e : raw.events) queued_events.push_back(e);
  InputState& in = input;
  in.buttons_.clear();
  in.key_presses_.clear();
  in.text_.clear();
  in.scroll_delta_ = {};
  in.time_ = raw.time;
  in.screen_size_ = raw.screen_size;
  in.pixels_per_point_ = raw.pixels_per_point > 0.0f ? raw.pixels_per_point : 1.0f;
  in.modifiers_ = raw.modifiers;
  const std::optional<Pos2> old_pos = in.pointer_pos_;

  ImGuiIO& io = imgui->IO;
  bool button_changed[kPointerButtonCount] = {};
  bool key_changed[kKeyCount] = {};
  bool pointer_moved = false;
  // Take events until one would change a button or key a second time this
  // frame: ImGui samples state once per frame, so the rest waits for the next.
  while (!queued_events.empty()) {
    const InputEvent& e = queued_events.front();
    if (const auto* b = std::get_if<PointerButtonEvent>(&e)) {
      const int bi = static_cast<int>(b->button);
      if (button_changed[bi]) break;
      button_changed[bi] = true;
      in.pointer_pos_ = b->pos;
      in.down_[bi] = b->pressed;
      in.modifiers_ = b->modifiers;
      PointerButtonRecord rec{b->pos, b->button, b->pressed, 0, b->modifiers};
      ClickTrack& ct = clicks[bi];
      if (b->pressed) {
        const bool near = (b->pos - ct.last_press_pos).length() < 6.0f;
        ct.count = (raw.time - ct.last_press_time <= io.MouseDoubleClickTime && near) ? ct.count + 1 : 1;
        ct.last_press_time = raw.time;
        ct.last_press_pos = b->pos;
        if (b->button == PointerButton::primary) in.press_origin_ = b->pos;
      } else {
        rec.click_count = ct.count;
      }
      in.buttons_.push_back(rec);
    } else if (const auto* k = std::get_if<KeyEvent>(&e)) {
      const int ki = static_cast<int>(k->key);
      if (key_changed[ki] && !(k->pressed && k->repeat)) break;
      key_changed[ki] = true;
      in.keys_down_[ki] = k->pressed;
      in.modifiers_ = k->modifiers;
      if (k->pressed) in.key_presses_.push_back({k->key, k->modifiers, k->repeat, false});
    } else if (const auto* m = std::get_if<PointerMoved>(&e)) {
      in.pointer_pos_ = m->pos;
      pointer_moved = true;
    } else if (std::holds_alternative<PointerGone>(e)) {
      in.pointer_pos_.reset();
    } else if (const auto* s = std::get_if<ScrollEvent>(&e)) {
      // ImGui scrolls the window that was under the pointer when the frame
      // began: a scroll that follows a move waits for the next frame.
      if (pointer_moved) break;
      in.scroll_delta_ += s->delta;
    } else if (const auto* t = std::get_if<TextEvent>(&e)) {
      in.text_ += t->text;
    } else if (const auto* f = std::get_if<WindowFocusEvent>(&e)) {
      if (!f->focused) {
        for (bool& d : in.down_) d = false;
        for (bool& d : in.keys_down_) d = false;
      }
    }
    queued_events.pop_front();
  }
  if (!in.down_[0] && !button_changed[0]) in.press_origin_.reset();
  in.pointer_delta_ = (old_pos && in.pointer_pos_) ? *in.pointer_pos_ - *old_pos : Vec2{};

  io.DisplaySize = to_im(in.screen_size_);
  io.DisplayFramebufferScale = {in.pixels_per_point_, in.pixels_per_point_};
  const double dt = last_time < 0.0 ? 1.0 / 60.0 : raw.time - last_time;
  io.DeltaTime = static_cast<float>(std::clamp(dt, 1e-4, 1.0));
  last_time = raw.time;
  io.MousePos = in.pointer_pos_ ? to_im(*in.pointer_pos_) : ImVec2(-FLT_MAX, -FLT_MAX);
  for (int b = 0; b < kPointerButtonCount; ++b) io.MouseDown[b] = in.down_[b];
  io.MouseWheel = in.scroll_delta_.y / 50.0f;
  io.MouseWheelH = in.scroll_delta_.x / 50.0f;
  for (int k = 0; k < kKeyCount; ++k) io.KeysDown[k] = in.keys_down_[k];
  io.KeyCtrl = in.modifiers_.ctrl;
  io.KeyShift = in.modifiers_.shift;
  io.KeyAlt = in.modifiers_.alt;
  io.KeySuper = in.modifiers_.super;
  // ImGui's text fields see each key press, also presses whose release came in
  // the same batch (the key stays "down" for this one frame).
  for (const auto& p : in.key_presses_) io.KeysDown[static_cast<int>(p.key)] = true;
  if (!in.text_.empty()) io.AddInputCharactersUTF8(in.text_.c_str());
}

void Context::Impl::show_tooltip(std::string_view text) {
  ImGui::BeginTooltip();
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  const float max_width = 400.0f;
  Painter painter(self, w->DrawList, from_im(w->ClipRect));
  Ui tip(self, Id::from_name("tooltip"), Rect::from_min_size(from_im(w->DC.CursorPos), {max_width, 1e6f}),
         Layout::top_down(), painter);
  tip.label(RichText(text).wrapped());
  ImGui::EndTooltip();
  log_building.add({Id::from_name("tooltip"), "tooltip", std::string(text), {}, true, false, false, false, {}});
}

// ---------------------------------------------------------------- Context

Context::Context() : impl_(std::make_unique<Impl>(*this)) {}
Context::~Context() = default;

void Context::begin_frame(RawInput raw) {
  Impl& m = *impl_;
  if (m.in_frame) end_frame();
  m.make_current();
  ++m.frame;
  m.input.frame_ = m.frame;
  const float ppp = raw.pixels_per_point > 0.0f ? raw.pixels_per_point : 1.0f;
  if (ppp != m.atlas_ppp) {
    m.atlas_ppp = ppp;
    m.atlas_dirty = true;
  }
  const bool pointer_reset = std::exchange(m.pointer_reset_pending, false);
  if (pointer_reset) {
    for (bool& d : m.input.down_) d = false;
    m.input.press_origin_.reset();
    for (Impl::ClickTrack& ct : m.clicks) ct = {};
    m.drag_id.reset();
    m.drag_active = false;
  }
  m.feed_input(raw);
  if (m.atlas_dirty) m.rebuild_atlas();
  m.log_building.clear();
  m.modals_shown.clear();
  m.focus_at_frame_start = m.focus;
  m.focus_claimed_press = false;
  m.copied_text.clear();
  m.cursor_icon.reset();
  m.open_urls.clear();
  {
    std::lock_guard lock(m.repaint_mutex);
    m.repaint_after.reset();
  }
  ImGui::NewFrame();
  if (pointer_reset) ImGui::ClearActiveID();
  m.in_frame = true;
}

bool Context::in_frame() const { return impl_->in_frame; }
std::uint64_t Context::frame_number() const { return impl_->frame; }

FrameOutput Context::end_frame() {
  Impl& m = *impl_;
  const ImGuiContextScope imgui_scope(m.imgui);
  FrameOutput out;
  if (!m.in_frame) return out;
  ImGuiContext& g = *m.imgui;

  // Modals that were not shown this frame are closed.
  for (auto it = m.open_modals.begin(); it != m.open_modals.end();) {
    if (m.modals_shown.contains(it->first)) {
      ++it;
      continue;
    }
    for (int i = 0; i < g.OpenPopupStack.Size; ++i) {
      if (g.OpenPopupStack[i].PopupId == it->second) {
        ImGui::ClosePopupToLevel(i, false);
        break;
      }
    }
    it = m.open_modals.erase(it);
  }
  // A primary press that no focused widget claimed takes the keyboard focus away.
  if (m.input.button_pressed(PointerButton::primary) && !m.focus_claimed_press && m.focus &&
      m.focus == m.focus_at_frame_start) {
    m.focus.reset();
  }

  ImGui::Render();
  m.in_frame = false;
  ImDrawData* dd = ImGui::GetDrawData();
  out.draw.display_size = m.input.screen_size_;
  out.draw.pixels_per_point = m.input.pixels_per_point_;
  if (dd) {
    for (int i = 0; i < dd->CmdListsCount; ++i) {
      const ImDrawList* list = dd->CmdLists[i];
      DrawList dl;
      dl.vertex_bytes = {reinterpret_cast<const std::uint8_t*>(list->VtxBuffer.Data),
                         static_cast<std::size_t>(list->VtxBuffer.Size) * sizeof(ImDrawVert)};
      dl.indices = {list->IdxBuffer.Data, static_cast<std::size_t>(list->IdxBuffer.Size)};
      for (const ImDrawCmd& cmd : list->CmdBuffer) {
        if (cmd.UserCallback || cmd.ElemCount == 0) continue;
        dl.commands.push_back({{{cmd.ClipRect.x, cmd.ClipRect.y}, {cmd.ClipRect.z, cmd.ClipRect.w}},
                               static_cast<TextureId>(reinterpret_cast<std::uintptr_t>(cmd.TextureId)), cmd.IdxOffset,
                               cmd.ElemCount, cmd.VtxOffset});
      }
      out.draw.total_vertices += static_cast<std::size_t>(list->VtxBuffer.Size);
      out.draw.total_indices += static_cast<std::size_t>(list->IdxBuffer.Size);
      out.draw.lists.push_back(std::move(dl));
    }
  }
  static_assert(sizeof(ImDrawVert) == kVertexStride);
  static_assert(sizeof(ImDrawIdx) == 2);

  out.textures = m.textures.take_delta();
  if (m.atlas_upload_pending && m.atlas_image) {
    out.textures.set.insert(out.textures.set.begin(), TextureUpload{kFontAtlasTextureId, m.atlas_image, {}});
    m.atlas_upload_pending = false;
  }

  {
    std::lock_guard lock(m.repaint_mutex);
    out.repaint_after_seconds = m.repaint_after;
  }
  auto want = [&out](double s) {
    if (!out.repaint_after_seconds || s < *out.repaint_after_seconds) out.repaint_after_seconds = s;
  };
  if (!m.queued_events.empty() || m.atlas_dirty) want(0.0);
  // A window, popup or tooltip that appeared this frame is measured before it
  // is shown: one more frame shows it, also when no input comes.
  for (const ImGuiWindow* w : g.Windows) {
    if (w->Active && w->HiddenFramesCannotSkipItems > 0 && !(w->Flags & ImGuiWindowFlags_ChildWindow)) {
      want(0.0);
      break;
    }
  }
  if (g.ActiveId != 0 && g.InputTextState.ID == g.ActiveId) {
    const auto& cursor = m.style_ptr->visuals.text_cursor;
    if (cursor.blink) want(cursor.on_duration);
  }
  // A press on the bare background (where the canvas shows through) holds
  // the background window's move id; that drag belongs to the canvas, not to
  // a widget.
  const auto is_background = [](const ImGuiWindow* w) {
    return w && std::strncmp(w->Name, "###tamsel_background", 20) == 0;
  };
  const bool background_held = g.ActiveIdWindow && is_background(g.ActiveIdWindow) &&
                               g.ActiveId == g.ActiveIdWindow->MoveId;
  const bool widget_held = g.ActiveId != 0 && !background_held;
  // Release of a held widget must be seen in a frame.
  if (widget_held) want(1.0);

  out.wants_keyboard_input = g.IO.WantTextInput;
  const bool over_window = g.HoveredWindow && !is_background(g.HoveredWindow);
  out.wants_pointer_input = over_window || g.HoveredId != 0 || widget_held;
  out.copied_text = std::move(m.copied_text);
  out.cursor_icon = std::exchange(m.cursor_icon, std::nullopt);
  out.open_urls = std::move(m.open_urls);
  m.open_urls.clear();
  m.log_last = std::move(m.log_building);
  m.log_building = WidgetLog();
  return out;
}

void Context::reset_pointer_state() { impl_->pointer_reset_pending = true; }

TexturesDelta Context::all_textures() const {
  TexturesDelta d;
  if (impl_->atlas_image) d.set.push_back({kFontAtlasTextureId, impl_->atlas_image, {}});
  for (auto& up : impl_->textures.snapshot()) d.set.push_back(std::move(up));
  return d;
}

FrameOutput Context::run(RawInput input, const std::function<void(Context&)>& build) {
  begin_frame(std::move(input));
  build(*this);
  return end_frame();
}

InputState& Context::input() { return impl_->input; }
const InputState& Context::input() const { return impl_->input; }
TempMemory& Context::memory() { return impl_->memory; }
TextureStore& Context::textures() { return impl_->textures; }
const WidgetLog& Context::widget_log() const { return impl_->in_frame ? impl_->log_building : impl_->log_last; }
WidgetLog& Context::widget_log_mut() { return impl_->log_building; }

std::optional<Id> Context::focused() const { return impl_->focus; }
bool Context::has_focus(Id id) const { return impl_->focus == id; }
void Context::request_focus(Id id) {
  impl_->focus = id;
  impl_->focus_claimed_press = true;
}
void Context::surrender_focus(Id id) {
  if (impl_->focus == id) impl_->focus.reset();
}

ThemePreference Context::theme() const { return impl_->preference; }
void Context::set_theme(ThemePreference preference) {
  impl_->preference = preference;
  impl_->refresh_style_snapshot();
}
const Style& Context::style() const { return *impl_->style_ptr; }
const Style& Context::style_of(ThemePreference p) const {
  return p == ThemePreference::dark ? impl_->dark_style : impl_->light_style;
}
void Context::set_style_of(ThemePreference p, Style style) {
  (p == ThemePreference::dark ? impl_->dark_style : impl_->light_style) = std::move(style);
  if (p == impl_->preference) impl_->refresh_style_snapshot();
}

void Context::set_fonts(FontDefinitions definitions) {
  impl_->fonts = std::move(definitions);
  // Built lazily: at the next frame, or the next measurement outside a frame.
  impl_->atlas_dirty = true;
  request_repaint();
}
const FontDefinitions& Context::fonts() const { return impl_->fonts; }

Vec2 Context::text_size(std::string_view text, const FontId& font) {
  const ImGuiContextScope imgui_scope(impl_->imgui);
  if (impl_->atlas_dirty && !impl_->in_frame) impl_->rebuild_atlas();
  ImFont* f = impl_->font_for(font);
  if (!f) return {};
  impl_->note_missing_glyphs(f, text);
  const ImVec2 s = f->CalcTextSizeA(font.size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  return {s.x, s.y};
}

float Context::text_width(std::string_view text, const FontId& font) { return text_size(text, font).x; }

float Context::row_height(const FontId& font) {
  const ImGuiContextScope imgui_scope(impl_->imgui);
  if (impl_->atlas_dirty && !impl_->in_frame) impl_->rebuild_atlas();
  return font.size;
}

std::uint64_t Context::font_atlas_generation() const { return impl_->atlas_generation; }

bool Context::has_glyphs(std::string_view text, const FontId& font) {
  const ImGuiContextScope imgui_scope(impl_->imgui);
  if (impl_->atlas_dirty && !impl_->in_frame) impl_->rebuild_atlas();
  ImFont* f = impl_->font_for(font);
  if (!f) return false;
  bool all = true;
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t cp = 0;
    const std::size_t n = decode_utf8_at(text, pos, cp);
    pos += n ? n : 1;
    if (cp >= 0x20 && !f->FindGlyphNoFallback(static_cast<ImWchar>(cp))) all = false;
  }
  if (!all) impl_->note_missing_glyphs(f, text);
  return all;
}

void Context::preload_glyphs(std::span<const char32_t> codepoints) {
  for (char32_t cp : codepoints) {
    if (cp < 0x80 || cp > 0x10FFFF || impl_->unavailable_codepoints.contains(cp)) continue;
    if (impl_->extra_codepoints.insert(cp).second) impl_->atlas_dirty = true;
  }
}

void Context::request_repaint() { request_repaint_after(0.0); }
void Context::request_repaint_after(double seconds) {
  std::lock_guard lock(impl_->repaint_mutex);
  if (!impl_->repaint_after || seconds < *impl_->repaint_after) impl_->repaint_after = std::max(0.0, seconds);
}

void Context::copy_text(std::string text) {
  impl_->clipboard = text;
  impl_->copied_text = std::move(text);
}
void Context::set_clipboard_text(std::string text) { impl_->clipboard = std::move(text); }

void Context::set_cursor_icon(CursorIcon icon) { impl_->cursor_icon = icon; }
void Context::open_url(std::string url) { impl_->open_urls.push_back(std::move(url)); }

// ---------------------------------------------------------------- containers

namespace {

constexpr ImGuiWindowFlags kLayerFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                                         ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoFocusOnAppearing;

Ui ui_for_current_window(Context& ctx, Id id, bool unbounded_width) {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  const Pos2 start = from_im(w->DC.CursorPos);
  Rect max{start, from_im(w->WorkRect.Max)};
  if (unbounded_width) max.max.x = std::max(max.max.x, start.x + 1e5f);
  if (max.max.y < start.y) max.max.y = start.y;
  Painter painter(ctx, w->DrawList, from_im(w->ClipRect));
  return Ui(ctx, id, max, Layout::top_down(), painter);
}

}  // namespace

void Context::background(const std::function<void(Ui&)>& add_contents) {
  const ImGuiContextScope imgui_scope(impl_->imgui);
  ImGui::SetNextWindowPos({0, 0});
  ImGui::SetNextWindowSize(to_im(impl_->input.screen_size_));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::Begin("###tamsel_background", nullptr,
               kLayerFlags | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoBackground |
                   ImGuiWindowFlags_NoBringToFrontOnFocus);
  ImGui::PopStyleVar(2);
  Ui ui = ui_for_current_window(*this, Id::from_name("background"), false);
  add_contents(ui);
  ImGui::End();
}

void Context::area(Id id, Pos2 pos, Order order, const std::function<void(Ui&)>& add_contents, bool senses_input) {
  area_pivoted(id, pos, {0.0f, 0.0f}, order, add_contents, senses_input);
}

Rect Context::area_pivoted(Id id, Pos2 pos, Vec2 pivot, Order order, const std::function<void(Ui&)>& add_contents,
                           bool senses_input) {
  const ImGuiContextScope imgui_scope(impl_->imgui);
  ImGui::SetNextWindowPos(to_im(pos), ImGuiCond_Always, to_im(pivot));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGuiWindowFlags flags = kLayerFlags | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize |
                           ImGuiWindowFlags_NoBackground;
  if (order == Order::background) flags |= ImGuiWindowFlags_NoBringToFrontOnFocus;
  if (!senses_input) flags |= ImGuiWindowFlags_NoInputs;
  ImGui::Begin(bridge::labelled_id("", id).c_str(), nullptr, flags);
  ImGui::PopStyleVar(2);
  if (order == Order::foreground) ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  Ui ui = ui_for_current_window(*this, id, true);
  add_contents(ui);
  const Rect rect = bridge::from_im(ImGui::GetCurrentWindow()->Rect());
  ImGui::End();
  return rect;
}

Painter Context::layer_painter(Id id, Order order, Rect clip) {
  const ImGuiContextScope imgui_scope(impl_->imgui);
  ImGui::SetNextWindowPos({0, 0});
  ImGui::SetNextWindowSize(to_im(impl_->input.screen_size_));
  ImGui::Begin(bridge::labelled_id("", id).c_str(), nullptr,
               kLayerFlags | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoBackground |
                   ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing);
  ImGuiWindow* layer = ImGui::GetCurrentWindow();
  ImGui::End();
  if (order == Order::foreground) {
    ImGui::BringWindowToDisplayFront(layer);
  } else {
    // Directly above the background window, below every area and window.
    ImGui::BringWindowToDisplayBack(layer);
    if (ImGuiWindow* root = ImGui::FindWindowByName("###tamsel_background")) ImGui::BringWindowToDisplayBack(root);
  }
  return Painter(*this, layer->DrawList, clip);
}

bool Context::pointer_over_floating_layer() const {
  const ImGuiWindow* w = impl_->imgui->HoveredWindow;
  return w && (w->Flags & ImGuiWindowFlags_NoBringToFrontOnFocus) == 0;
}


bool Context::window(Id id, std::string_view title, const WindowOptions& o, const std::function<void(Ui&)>& add_contents) {
  const ImGuiContextScope imgui_scope(impl_->imgui);
  if (o.open && !*o.open) return false;
  const auto pivot_of = [](Align a) { return a == Align::min ? 0.0f : a == Align::center ? 0.5f : 1.0f; };
  const ImVec2 pivot{pivot_of(o.pivot.x), pivot_of(o.pivot.y)};
  if (o.anchor) {
    const Rect screen = impl_->input.screen_rect();
    const Pos2 at{screen.min.x + screen.width() * pivot_of(o.anchor->x) + o.anchor_offset.x,
                  screen.min.y + screen.height() * pivot_of(o.anchor->y) + o.anchor_offset.y};
    ImGui::SetNextWindowPos(to_im(at), ImGuiCond_Always, pivot);
  } else if (o.default_pos) {
    ImGui::SetNextWindowPos(to_im(*o.default_pos), ImGuiCond_FirstUseEver, pivot);
  }
  if (o.default_size) ImGui::SetNextWindowSize(to_im(*o.default_size), ImGuiCond_FirstUseEver);
  if (o.default_width && !o.default_size) ImGui::SetNextWindowSize({*o.default_width, 0.0f}, ImGuiCond_FirstUseEver);
  if (o.max_width) {
    ImGui::SetNextWindowSizeConstraints({0.0f, 0.0f}, {o.max_width ? *o.max_width : FLT_MAX, FLT_MAX},
                                        nullptr, nullptr);
  }
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoSavedSettings;
  if (!o.title_bar) flags |= ImGuiWindowFlags_NoTitleBar;
  if (!o.resizable) flags |= ImGuiWindowFlags_NoResize;
  if (!o.movable || o.anchor) flags |= ImGuiWindowFlags_NoMove;

  if (!o.collapsible) flags |= ImGuiWindowFlags_NoCollapse;
  if (o.auto_size) flags |= ImGuiWindowFlags_AlwaysAutoResize;
  if (o.menu_bar) flags |= ImGuiWindowFlags_MenuBar;
  if (!o.scroll) flags |= ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
  impl_->note_missing_glyphs(ImGui::GetFont(), title);
  const bool shown = ImGui::Begin(bridge::labelled_id(title, id).c_str(), o.open, flags);
  if (o.foreground) ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  Rect rect = bridge::from_im(ImGui::GetCurrentWindow()->Rect());
  impl_->log_building.add({id, "window", std::string(title), rect, true, ImGui::IsWindowHovered(), false,
                           ImGui::IsWindowFocused(), shown ? "open" : "collapsed"});
  if (shown) {
    Ui ui = ui_for_current_window(*this, id, o.auto_size && ImGui::GetCurrentWindow()->HiddenFramesCannotSkipItems > 0);
    add_contents(ui);
  }
  ImGui::End();
  return shown;
}

void Context::modal(Id id, std::string_view title, const std::function<void(Ui&)>& add_contents) {
  Impl& m = *impl_;
  const ImGuiContextScope imgui_scope(m.imgui);
  const std::string name = bridge::labelled_id(title, id);
  m.note_missing_glyphs(ImGui::GetFont(), title);
  const ImGuiID pid = ImGui::GetID(name.c_str());
  if (!ImGui::IsPopupOpen(pid, ImGuiPopupFlags_None)) ImGui::OpenPopupEx(pid);
  m.open_modals[id] = pid;
  m.modals_shown.insert(id);
  ImGui::SetNextWindowPos(to_im(m.input.screen_rect().center()), ImGuiCond_Always, {0.5f, 0.5f});
  ImGuiWindowFlags flags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                           ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse;
  if (title.empty()) flags |= ImGuiWindowFlags_NoTitleBar;
  if (ImGui::BeginPopupModal(name.c_str(), nullptr, flags)) {
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    m.log_building.add({id, "modal", std::string(title), from_im(w->Rect()), true, ImGui::IsWindowHovered(), false,
                        true, "open"});
    Ui ui = ui_for_current_window(*this, id, w->HiddenFramesCannotSkipItems > 0);
    add_contents(ui);
    ImGui::EndPopup();
  }
}

bool Context::any_modal_open() const { return !impl_->open_modals.empty(); }

bool Context::is_layer_at(Pos2 p, std::optional<Id> excluded) const {
  if (any_modal_open()) return true;
  const ImGuiContextScope imgui_scope(impl_->imgui);
  const ImGuiContext& g = *impl_->imgui;
  const std::string excluded_name = excluded ? bridge::labelled_id("", *excluded) : std::string();
  // Front to back: the first window that takes input at p decides.
  for (int i = g.Windows.Size - 1; i >= 0; --i) {
    const ImGuiWindow* w = g.Windows[i];
    // Between frames `Active` tells whether the window was shown in the last one.
    if (!w->Active || w->Hidden || (w->Flags & ImGuiWindowFlags_NoMouseInputs)) continue;
    if (w->ParentWindow && (w->Flags & ImGuiWindowFlags_ChildWindow)) continue;  // inside its parent
    if (!from_im(w->Rect()).contains(p)) continue;
    if (std::strncmp(w->Name, "###tamsel_background", 20) == 0) return false;
    return excluded_name.empty() || excluded_name != w->Name;
  }
  return false;
}

bool Context::any_popup_open() const {
  const ImGuiContextScope imgui_scope(impl_->imgui);
  const ImGuiContext& g = *impl_->imgui;
  for (const ImGuiPopupData& p : g.OpenPopupStack) {
    // Modal dialogs are popups to the toolkit, but not the kind asked about here.
    if (!p.Window || !(p.Window->Flags & ImGuiWindowFlags_Modal)) return true;
  }
  return false;
}

void Context::open_popup(Id id) {
  const ImGuiContextScope imgui_scope(impl_->imgui);
  ImGui::OpenPopupEx(fold_id(id));
}
void Context::close_popup(Id id) {
  const ImGuiContextScope imgui_scope(impl_->imgui);
  ImGuiContext& g = *impl_->imgui;
  for (int i = 0; i < g.OpenPopupStack.Size; ++i) {
    if (g.OpenPopupStack[i].PopupId == fold_id(id)) {
      ImGui::ClosePopupToLevel(i, false);
      return;
    }
  }
}
bool Context::is_popup_open(Id id) const {
  const ImGuiContextScope imgui_scope(impl_->imgui);
  return ImGui::IsPopupOpen(fold_id(id), ImGuiPopupFlags_None);
}

}  // namespace tamsel::ui
