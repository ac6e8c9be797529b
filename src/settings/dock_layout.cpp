#include "settings/dock_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "common/json.h"

namespace tamsel::settings {

namespace {

constexpr std::array<std::string_view, kPanelTabCount> kTabNames{
    "Layers",      "Brush",   "BrushSettings", "BrushCreate", "Color",       "Timelapse",  "Reference", "Navigator",
    "Stats",       "GProperties", "GStroke",   "GAppearance", "GAlign",      "GTypography", "GSymbols",  "GPathfinder",
    "GTools",      "GArtboards",  "GAdvanced", "GSwatches",   "GGradient",   "GLayers"};

constexpr std::array<std::string_view, kPanelTabCount> kPanelIds{
    "panel_layers",      "panel_brush",      "panel_brush_settings", "panel_brush_create", "panel_color",
    "panel_timelapse",   "panel_reference",  "panel_navigator",      "panel_stats",        "panel_gproperties",
    "panel_gstroke",     "panel_gappearance", "panel_galign",        "panel_gtypography",  "panel_gsymbols",
    "panel_gpathfinder", "panel_gtools",     "panel_gartboards",     "panel_gadvanced",    "panel_gswatches",
    "panel_ggradient",   "panel_glayers"};

constexpr float kInf = std::numeric_limits<float>::infinity();

// Deepest nesting the parser accepts at all (inside skipped values).
constexpr std::size_t kSkippedValueDepthCap = 1024;

// ---- writing ----

void put_key(std::string& out, std::string_view key) {
  json::append_string(out, key);
  out.push_back(':');
}

void put_bool(std::string& out, bool b) { out += b ? "true" : "false"; }

void put_point(std::string& out, const DockPoint& p) {
  out += "{\"x\":";
  json::append_f32(out, p.x);
  out += ",\"y\":";
  json::append_f32(out, p.y);
  out.push_back('}');
}

void put_rect(std::string& out, const DockRect& r) {
  out += "{\"min\":";
  put_point(out, r.min);
  out += ",\"max\":";
  put_point(out, r.max);
  out.push_back('}');
}

void put_opt_u64(std::string& out, const std::optional<std::uint64_t>& v) {
  if (v) {
    json::append_u64(out, *v);
  } else {
    out += "null";
  }
}

void put_tree(std::string& out, const DockTree& t) {
  out += "{\"nodes\":[";
  for (std::size_t i = 0; i < t.nodes.size(); ++i) {
    if (i) out.push_back(',');
    const DockNode& n = t.nodes[i];
    switch (n.kind) {
      case DockNode::Kind::Empty: out += "\"Empty\""; break;
      case DockNode::Kind::Leaf: {
        const DockLeaf& l = n.leaf;
        out += "{\"Leaf\":{\"rect\":";
        put_rect(out, l.rect);
        out += ",\"viewport\":";
        put_rect(out, l.viewport);
        out += ",\"tabs\":[";
        for (std::size_t k = 0; k < l.tabs.size(); ++k) {
          if (k) out.push_back(',');
          json::append_string(out, panel_tab_name(l.tabs[k]));
        }
        out += "],\"active\":";
        json::append_u64(out, l.active);
        out += ",\"scroll\":";
        json::append_f32(out, l.scroll);
        out += ",\"collapsed\":";
        put_bool(out, l.collapsed);
        out += "}}";
        break;
      }
      case DockNode::Kind::Vertical:
      case DockNode::Kind::Horizontal: {
        const DockSplit& s = n.split;
        out += n.kind == DockNode::Kind::Vertical ? "{\"Vertical\":{\"rect\":" : "{\"Horizontal\":{\"rect\":";
        put_rect(out, s.rect);
        out += ",\"fraction\":";
        json::append_f32(out, s.fraction);
        out += ",\"fully_collapsed\":";
        put_bool(out, s.fully_collapsed);
        out += ",\"collapsed_leaf_count\":";
        json::append_i64(out, s.collapsed_leaf_count);
        out += "}}";
        break;
      }
    }
  }
  out += "],\"focused_node\":";
  put_opt_u64(out, t.focused_node);
  out += ",\"collapsed\":";
  put_bool(out, t.collapsed);
  out += ",\"collapsed_leaf_count\":";
  json::append_i64(out, t.collapsed_leaf_count);
  out.push_back('}');
}

void put_window_state(std::string& out, const DockWindowState& w) {
  out += "{\"screen_rect\":";
  if (w.screen_rect) {
    put_rect(out, *w.screen_rect);
  } else {
    out += "null";
  }
  out += ",\"dragged\":";
  put_bool(out, w.dragged);
  out += ",\"next_position\":";
  if (w.next_position) {
    put_point(out, *w.next_position);
  } else {
    out += "null";
  }
  out += ",\"next_size\":";
  if (w.next_size) {
    put_point(out, *w.next_size);
  } else {
    out += "null";
  }
  out += ",\"expanded_height\":";
  if (w.expanded_height) {
    json::append_f32(out, *w.expanded_height);
  } else {
    out += "null";
  }
  out += ",\"new\":";
  put_bool(out, w.is_new);
  out += ",\"minimized\":";
  put_bool(out, w.minimized);
  out.push_back('}');
}

// ---- reading ----

struct DockReadFailure {
  std::string message;
};

[[noreturn]] void fail(std::string message) { throw DockReadFailure{std::move(message)}; }

// An object the layout defines: a key given twice in it fails. (Objects inside
// a skipped value are not looked at, so their keys may repeat.)
const json::Object& object_of(const json::Value& v, std::string_view what) {
  if (v.kind() != json::Value::Kind::object) fail(std::string(what) + " must be an object");
  const json::Object& members = v.as_object();
  std::vector<std::string_view> keys;
  keys.reserve(members.size());
  for (const auto& m : members) keys.emplace_back(m.first);
  std::sort(keys.begin(), keys.end());
  const auto twice = std::adjacent_find(keys.begin(), keys.end());
  if (twice != keys.end()) fail("duplicate key `" + std::string(*twice) + "`");
  return members;
}

const json::Value& required(const json::Value& obj, std::string_view key) {
  const json::Value* v = obj.find(key);
  if (!v) fail("missing field `" + std::string(key) + "`");
  return *v;
}

// A nullable key: missing reads as null.
const json::Value* nullable(const json::Value& obj, std::string_view key) {
  const json::Value* v = obj.find(key);
  return (v && !v->is_null()) ? v : nullptr;
}

float read_float(const json::Value& v, std::string_view key) {
  std::optional<double> d = v.as_double();
  if (!d) fail("`" + std::string(key) + "` must be a number");
  if (std::isfinite(*d) && std::fabs(*d) >= 3.4028235677973366e38) return *d < 0 ? -kInf : kInf;
  return static_cast<float>(*d);
}

std::uint64_t read_index(const json::Value& v, std::string_view key) {
  std::optional<std::uint64_t> u = v.as_u64();
  if (!u) fail("`" + std::string(key) + "` must be a non-negative integer");
  return *u;
}

std::int32_t read_count(const json::Value& v, std::string_view key) {
  std::optional<std::int64_t> i = v.as_i64();
  if (!i || *i < std::numeric_limits<std::int32_t>::min() || *i > std::numeric_limits<std::int32_t>::max()) {
    fail("`" + std::string(key) + "` must be a 32-bit integer");
  }
  return static_cast<std::int32_t>(*i);
}

bool read_flag(const json::Value& v, std::string_view key) {
  if (v.kind() != json::Value::Kind::boolean) fail("`" + std::string(key) + "` must be true or false");
  return v.as_bool();
}

const std::string& read_text(const json::Value& v, std::string_view key) {
  if (v.kind() != json::Value::Kind::string) fail("`" + std::string(key) + "` must be a string");
  return v.as_string();
}

DockPoint read_dock_point(const json::Value& v) {
  object_of(v, "a point");
  return DockPoint{read_float(required(v, "x"), "x"), read_float(required(v, "y"), "y")};
}

// Inside a rectangle a null number stands for the never-laid-out value, so
// that a text written before the first layout reads back.
float read_rect_number(const json::Value& v, std::string_view key, float null_value) {
  return v.is_null() ? null_value : read_float(v, key);
}

DockRect read_rect(const json::Value& v) {
  object_of(v, "a rectangle");
  const json::Value& mn = required(v, "min");
  const json::Value& mx = required(v, "max");
  object_of(mn, "a point");
  object_of(mx, "a point");
  return DockRect{DockPoint{read_rect_number(required(mn, "x"), "x", kInf), read_rect_number(required(mn, "y"), "y", kInf)},
                  DockPoint{read_rect_number(required(mx, "x"), "x", -kInf),
                            read_rect_number(required(mx, "y"), "y", -kInf)}};
}

// A variant: a bare name (no content) or a one-key object (content).
std::pair<std::string_view, const json::Value*> read_variant(const json::Value& v) {
  if (v.kind() == json::Value::Kind::string) return {v.as_string(), nullptr};
  if (v.kind() == json::Value::Kind::object && v.as_object().size() == 1) {
    return {v.as_object()[0].first, &v.as_object()[0].second};
  }
  fail("a variant must be a name or an object with exactly one key");
}

DockNode read_node(const json::Value& v) {
  auto [name, content] = read_variant(v);
  DockNode n;
  if (name == "Empty" && !content) return n;
  if (!content) fail("unknown or content-less node variant `" + std::string(name) + "`");
  object_of(*content, "a node");
  if (name == "Leaf") {
    n.kind = DockNode::Kind::Leaf;
    n.leaf.rect = read_rect(required(*content, "rect"));
    n.leaf.viewport = read_rect(required(*content, "viewport"));
    const json::Value& tabs = required(*content, "tabs");
    if (tabs.kind() != json::Value::Kind::array) fail("`tabs` must be an array");
    for (const json::Value& t : tabs.as_array()) {
      std::optional<PanelTab> tab = parse_panel_tab_name(read_text(t, "tabs"));
      if (!tab) fail("unknown panel tab `" + t.as_string() + "`");
      n.leaf.tabs.push_back(*tab);
    }
    n.leaf.active = read_index(required(*content, "active"), "active");
    n.leaf.scroll = read_float(required(*content, "scroll"), "scroll");
    n.leaf.collapsed = read_flag(required(*content, "collapsed"), "collapsed");
    return n;
  }
  if (name == "Vertical" || name == "Horizontal") {
    n.kind = name == "Vertical" ? DockNode::Kind::Vertical : DockNode::Kind::Horizontal;
    n.split.rect = read_rect(required(*content, "rect"));
    n.split.fraction = read_float(required(*content, "fraction"), "fraction");
    n.split.fully_collapsed = read_flag(required(*content, "fully_collapsed"), "fully_collapsed");
    n.split.collapsed_leaf_count = read_count(required(*content, "collapsed_leaf_count"), "collapsed_leaf_count");
    return n;
  }
  fail("unknown node variant `" + std::string(name) + "`");
}

DockTree read_tree(const json::Value& v) {
  object_of(v, "a tree");
  DockTree t;
  const json::Value& nodes = required(v, "nodes");
  if (nodes.kind() != json::Value::Kind::array) fail("`nodes` must be an array");
  for (const json::Value& n : nodes.as_array()) t.nodes.push_back(read_node(n));
  if (const json::Value* f = nullable(v, "focused_node")) t.focused_node = read_index(*f, "focused_node");
  t.collapsed = read_flag(required(v, "collapsed"), "collapsed");
  t.collapsed_leaf_count = read_count(required(v, "collapsed_leaf_count"), "collapsed_leaf_count");
  return t;
}

DockWindowState read_window_state(const json::Value& v) {
  object_of(v, "a window state");
  DockWindowState w;
  if (const json::Value* r = nullable(v, "screen_rect")) w.screen_rect = read_rect(*r);
  w.dragged = read_flag(required(v, "dragged"), "dragged");
  if (const json::Value* p = nullable(v, "next_position")) w.next_position = read_dock_point(*p);
  if (const json::Value* p = nullable(v, "next_size")) w.next_size = read_dock_point(*p);
  if (const json::Value* h = nullable(v, "expanded_height")) w.expanded_height = read_float(*h, "expanded_height");
  w.is_new = read_flag(required(v, "new"), "new");
  w.minimized = read_flag(required(v, "minimized"), "minimized");
  return w;
}

DockSurface read_surface(const json::Value& v) {
  auto [name, content] = read_variant(v);
  DockSurface s;
  if (name == "Empty" && !content) {
    s.kind = DockSurface::Kind::Empty;
    return s;
  }
  if (name == "Main" && content) {
    s.kind = DockSurface::Kind::Main;
    s.tree = read_tree(*content);
    return s;
  }
  if (name == "Window" && content) {
    if (content->kind() != json::Value::Kind::array || content->as_array().size() != 2) {
      fail("a Window surface must be an array of two elements");
    }
    s.kind = DockSurface::Kind::Window;
    s.tree = read_tree(content->as_array()[0]);
    s.window = read_window_state(content->as_array()[1]);
    return s;
  }
  fail("unknown surface variant `" + std::string(name) + "`");
}

DockTranslations read_translations(const json::Value& v) {
  object_of(v, "translations");
  const json::Value& menu = required(v, "tab_context_menu");
  const json::Value& leaf = required(v, "leaf");
  object_of(menu, "tab_context_menu");
  object_of(leaf, "leaf");
  DockTranslations t;
  auto text = [](const json::Value& obj, std::string_view key) { return read_text(required(obj, key), key); };
  t.close_button = text(menu, "close_button");
  t.eject_button = text(menu, "eject_button");
  t.close_button_disabled_tooltip = text(leaf, "close_button_disabled_tooltip");
  t.close_all_button = text(leaf, "close_all_button");
  t.close_all_button_menu_hint = text(leaf, "close_all_button_menu_hint");
  t.close_all_button_modifier_hint = text(leaf, "close_all_button_modifier_hint");
  t.close_all_button_modifier_menu_hint = text(leaf, "close_all_button_modifier_menu_hint");
  t.close_all_button_disabled_tooltip = text(leaf, "close_all_button_disabled_tooltip");
  t.minimize_button = text(leaf, "minimize_button");
  t.minimize_button_menu_hint = text(leaf, "minimize_button_menu_hint");
  t.minimize_button_modifier_hint = text(leaf, "minimize_button_modifier_hint");
  t.minimize_button_modifier_menu_hint = text(leaf, "minimize_button_modifier_menu_hint");
  return t;
}

}  // namespace

std::string_view panel_tab_name(PanelTab tab) {
  const auto i = static_cast<std::size_t>(tab);
  return i < kTabNames.size() ? kTabNames[i] : std::string_view("Layers");
}

std::optional<PanelTab> parse_panel_tab_name(std::string_view name) {
  for (std::size_t i = 0; i < kTabNames.size(); ++i) {
    if (kTabNames[i] == name) return static_cast<PanelTab>(i);
  }
  return std::nullopt;
}

std::string_view panel_id(PanelTab tab) {
  const auto i = static_cast<std::size_t>(tab);
  return i < kPanelIds.size() ? kPanelIds[i] : std::string_view("panel_layers");
}

DockRect DockRect::empty() { return DockRect{DockPoint{kInf, kInf}, DockPoint{-kInf, -kInf}}; }

bool DockRect::is_empty() const { return !(min.x <= max.x) || !(min.y <= max.y); }

DockState DockState::from_tabs(std::vector<PanelTab> tabs) {
  DockState s;
  DockSurface main;
  main.kind = DockSurface::Kind::Main;
  DockNode leaf;
  leaf.kind = DockNode::Kind::Leaf;
  leaf.leaf.tabs = std::move(tabs);
  main.tree.nodes.push_back(std::move(leaf));
  s.surfaces.push_back(std::move(main));
  return s;
}

bool has_leaf_with_tab(const DockState& state) {
  for (const DockSurface& s : state.surfaces) {
    if (s.kind == DockSurface::Kind::Empty) continue;
    for (const DockNode& n : s.tree.nodes) {
      if (n.kind == DockNode::Kind::Leaf && !n.leaf.tabs.empty()) return true;
    }
  }
  return false;
}

std::string write_dock_layout_text(const DockState& state) {
  std::string out;
  out += "{\"surfaces\":[";
  for (std::size_t i = 0; i < state.surfaces.size(); ++i) {
    if (i) out.push_back(',');
    const DockSurface& s = state.surfaces[i];
    switch (s.kind) {
      case DockSurface::Kind::Empty: out += "\"Empty\""; break;
      case DockSurface::Kind::Main:
        out += "{\"Main\":";
        put_tree(out, s.tree);
        out.push_back('}');
        break;
      case DockSurface::Kind::Window:
        out += "{\"Window\":[";
        put_tree(out, s.tree);
        out.push_back(',');
        put_window_state(out, s.window);
        out += "]}";
        break;
    }
  }
  out += "],\"focused_surface\":";
  put_opt_u64(out, state.focused_surface);
  const DockTranslations& t = state.translations;
  out += ",\"translations\":{\"tab_context_menu\":{";
  put_key(out, "close_button");
  json::append_string(out, t.close_button);
  out.push_back(',');
  put_key(out, "eject_button");
  json::append_string(out, t.eject_button);
  out += "},\"leaf\":{";
  const std::pair<std::string_view, const std::string*> leaf[] = {
      {"close_button_disabled_tooltip", &t.close_button_disabled_tooltip},
      {"close_all_button", &t.close_all_button},
      {"close_all_button_menu_hint", &t.close_all_button_menu_hint},
      {"close_all_button_modifier_hint", &t.close_all_button_modifier_hint},
      {"close_all_button_modifier_menu_hint", &t.close_all_button_modifier_menu_hint},
      {"close_all_button_disabled_tooltip", &t.close_all_button_disabled_tooltip},
      {"minimize_button", &t.minimize_button},
      {"minimize_button_menu_hint", &t.minimize_button_menu_hint},
      {"minimize_button_modifier_hint", &t.minimize_button_modifier_hint},
      {"minimize_button_modifier_menu_hint", &t.minimize_button_modifier_menu_hint},
  };
  bool first = true;
  for (const auto& [key, text] : leaf) {
    if (!first) out.push_back(',');
    first = false;
    put_key(out, key);
    json::append_string(out, *text);
  }
  out += "}}}";
  return out;
}

Result<DockState> read_dock_layout_text(std::string_view text) {
  // The layout's own objects nest only a few levels, and the contents of a
  // skipped value do not count against the layout's depth limit of 127; the
  // parser's cap only keeps a hostile text from exhausting the stack.
  Result<json::Value> parsed = json::parse(text, json::ParseOptions{kSkippedValueDepthCap, true});
  if (!parsed) return parsed.error();
  try {
    const json::Value& root = *parsed;
    object_of(root, "the layout");
    DockState state;
    const json::Value& surfaces = required(root, "surfaces");
    if (surfaces.kind() != json::Value::Kind::array) fail("`surfaces` must be an array");
    for (const json::Value& s : surfaces.as_array()) state.surfaces.push_back(read_surface(s));
    if (const json::Value* f = nullable(root, "focused_surface")) state.focused_surface = read_index(*f, "focused_surface");
    state.translations = read_translations(required(root, "translations"));
    return state;
  } catch (const DockReadFailure& f) {
    return make_error(ErrorCode::parse, f.message);
  }
}

}  // namespace tamsel::settings
