// GCC 12 reports -Wmaybe-uninitialized inside the optimised moves of
// std::optional<std::variant<...>> when the channel hands over these records;
// the optional is only ever engaged with a constructed value. Set before the
// includes so that the inlined channel code is covered too.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "paint/brush_worker.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "common/named_thread.h"
#include "common/panic.h"
#include "paint/color_jitter.h"
#include "paint/dab_generation.h"
#include "paint/stroke_random.h"
#include "paint/stroke_tiles.h"

namespace tamsel::paint {

namespace {

StrokeSample lerp_sample(const StrokeSample& a, const StrokeSample& b, float t) {
  StrokeSample s;
  s.tilt_x = a.tilt_x + (b.tilt_x - a.tilt_x) * t;
  s.tilt_y = a.tilt_y + (b.tilt_y - a.tilt_y) * t;
  s.time = a.time + (b.time - a.time) * static_cast<double>(t);
  s.x = a.x + (b.x - a.x) * t;
  s.y = a.y + (b.y - a.y) * t;
  s.pressure = a.pressure + (b.pressure - a.pressure) * t;
  return s;
}

std::vector<StrokeSample> corner_cut(const std::vector<StrokeSample>& p) {
  std::vector<StrokeSample> out;
  out.reserve(p.size() * 2);
  out.push_back(p.front());
  for (std::size_t i = 0; i + 1 < p.size(); ++i) {
    out.push_back(lerp_sample(p[i], p[i + 1], 0.25f));
    out.push_back(lerp_sample(p[i], p[i + 1], 0.75f));
  }
  out.push_back(p.back());
  return out;
}

// Ramer-Douglas-Peucker over sample positions, abandoned (none) once the stop
// flag is seen; checked every 256 points scanned in a range.
std::optional<std::vector<std::size_t>> simplify_with_stop(const std::vector<StrokeSample>& s, float tol,
                                                           const std::atomic<bool>& stop) {
  const std::size_t n = s.size();
  std::vector<std::size_t> kept{0};
  std::vector<std::pair<std::size_t, std::size_t>> stack{{0, n - 1}};
  while (!stack.empty()) {
    const auto [a, b] = stack.back();
    stack.pop_back();
    if (b <= a + 1) continue;
    const float ax = s[a].x, ay = s[a].y, bx = s[b].x, by = s[b].y;
    const float len = std::hypot(bx - ax, by - ay);
    float best = -1;
    std::size_t k = a;
    for (std::size_t m = a + 1; m < b; ++m) {
      if ((m - a - 1) % 256 == 0 && stop.load(std::memory_order_relaxed)) return std::nullopt;
      const float d = len >= 0.000001f
                          ? std::fabs((s[m].x - ax) * (by - ay) - (s[m].y - ay) * (bx - ax)) / len
                          : std::hypot(s[m].x - ax, s[m].y - ay);
      if (d > best) {
        best = d;
        k = m;
      }
    }
    if (best > tol && k > a) {
      kept.push_back(k);
      stack.emplace_back(k, b);
      stack.emplace_back(a, k);
    }
  }
  kept.push_back(n - 1);
  std::sort(kept.begin(), kept.end());
  return kept;
}

class Worker {
 public:
  Worker(OutputSender out, uint32_t w, uint32_t h, StopFlag stop)
      : out_(std::move(out)), width_(w), height_(h), stop_(std::move(stop)) {
    smoother_.stop = stop_;
    smoother_.current_time = std::nan("");
    symmetry_.sectors = 6;
    symmetry_.mirror_tips = 1;
  }

  bool stopped() const { return stop_->load(std::memory_order_relaxed); }

  void handle(BrushWorkerMessage& msg) {
    if (auto* m = std::get_if<BeginStroke>(&msg)) {
      bound_position(m->first);
      return begin(*m);
    }
    if (auto* m = std::get_if<SampleMsg>(&msg)) {
      if (!bound_position(m->sample)) return;
      return sample(m->sample);
    }
    if (auto* m = std::get_if<EndStroke>(&msg)) {
      bound_position(m->sample);
      return end(m->sample);
    }
    if (auto* m = std::get_if<SetValue>(&msg)) brush_.size = m->size;
  }

 private:
  // Dabs are placed every half pixel or more along the path, so a position
  // far outside the canvas would make the smoother emit an unbounded number
  // of dabs. Positions are kept within a wide band around any canvas; a move
  // sample without a finite position is ignored (false).
  static bool bound_position(StrokeSample& s) {
    constexpr float kLimit = 1 << 20;
    const bool finite = std::isfinite(s.x) && std::isfinite(s.y);
    s.x = std::isfinite(s.x) ? std::clamp(s.x, -kLimit, kLimit) : 0.0f;
    s.y = std::isfinite(s.y) ? std::clamp(s.y, -kLimit, kLimit) : 0.0f;
    return finite;
  }

  void ensure_buffers() {
    if (auto st = ensure_stroke_buffers(buffers_, width_, height_); !st) panic(st.error().message);
  }
  void set_sample(StrokeSmoother& s, const StrokeSample& x) {
    s.current_tilt_x = x.tilt_x;
    s.current_tilt_y = x.tilt_y;
    s.current_time = x.time;
  }
  RegionSink sink() const { return {&out_, stop_.get()}; }
  void generate(const SymmetrySettings& sym) {
    generate_stroke_dabs(sink(), brush_, color_, dabs_, sym, buffers_, state_);
  }

  void begin(BeginStroke& m) {
    if (m.brush) brush_ = std::move(*m.brush);
    m.brush.reset();
    color_ = seed_stroke_state(brush_, m.first, m.r, m.g, m.b, state_);
    ensure_buffers();
    clear_stroke_buffers_in_rect(stop_.get(), buffers_, state_.dirty);
    state_.dirty.reset();

    set_sample(smoother_, m.first);
    smoother_.view_scale = std::clamp(std::isnan(m.view_scale) ? 1.0f : m.view_scale, 0.05f, 32.0f);
    smoother_.set_recording(false);
    smoother_.set_recording(m.record_samples || brush_.post_correct > 0);
    begin_smoothed_stroke(smoother_, brush_, m.first.x, m.first.y, m.first.pressure, m.initial_direction, dabs_);
    symmetry_ = m.symmetry;
    record_samples_ = m.record_samples;
    z_ = m.view_scale;
    generate(symmetry_);
  }

  void sample(const StrokeSample& x) {
    ensure_buffers();
    set_sample(smoother_, x);
    add_smoothed_stroke_sample(smoother_, brush_, x.x, x.y, x.pressure, dabs_);
    generate(symmetry_);
    if (smoother_.control_point_count() > 0) {
      const auto& cp = smoother_.control_point(smoother_.control_point_count() - 1);
      send_brush_worker_output(out_, stop_.get(), Cursor{cp.x, cp.y});
    }
  }

  void end(const StrokeSample& x) {
    ensure_buffers();
    set_sample(smoother_, x);
    finish_smoothed_stroke(smoother_, brush_, x.x, x.y, x.pressure, dabs_);
    generate(symmetry_);
    std::optional<std::vector<StrokeSample>> recorded;
    if (auto& rec = smoother_.recording()) {
      recorded.emplace();
      recorded->reserve(rec->size() + 1);
      for (const auto& r : *rec) recorded->push_back({r.tilt_x, r.tilt_y, r.time, r.x, r.y, r.pressure});
      recorded->push_back(x);
      rec.reset();
    }
    if (recorded && brush_.post_correct > 0 && recorded->size() >= 3 && !stopped()) post_correct(*recorded);
    ribbon_tap();
    StrokeEnd se;
    se.rect = state_.dirty;
    if (se.rect) se.tiles = pack_stroke_tiles(stop_.get(), buffers_, *se.rect);
    if (record_samples_) se.samples = std::move(recorded);
    send_brush_worker_output(out_, stop_.get(), std::move(se));
  }

  void ribbon_tap() {
    if (!brush_.ribbon || state_.dirty || stopped() || !state_.ribbon.has_previous) return;
    const TipImage* tip = brush_.tip ? brush_.tip.get()
                          : !brush_.extra_tips.empty() ? brush_.extra_tips.front().get()
                                                       : nullptr;
    if (!tip) return;
    Dab d;
    d.x = state_.ribbon.x;
    d.y = state_.ribbon.y;
    d.radius = std::max(0.5f * state_.ribbon.width, 0.5f);
    d.flow = std::max(state_.ribbon.flow, 0.0f);
    d.hardness = brush_.hardness;
    d.roundness = brush_.roundness;
    d.feather = brush_.antialias;
    d.r = static_cast<uint8_t>(color_ & 0xFF);
    d.g = static_cast<uint8_t>((color_ >> 8) & 0xFF);
    d.b = static_cast<uint8_t>((color_ >> 16) & 0xFF);
    StampContext ctx;
    ctx.width = buffers_.width;
    ctx.height = buffers_.height;
    ctx.paper_texture = brush_.paper_texture;
    ctx.dual_tip = brush_.dual_tip;
    ctx.texture_rotation = brush_.texture_rotation;
    ctx.paper_grain = brush_.paper_grain;
    ctx.r = d.r;
    ctx.g = d.g;
    ctx.b = d.b;
    ctx.darken_overlap = brush_.darken_overlap ? 1 : 0;
    if (auto r = stamp_tip_image_dab_rows(d, *tip, ctx, buffers_.target())) {
      state_.dirty = merge_rects(state_.dirty, r);
      send_stroke_region(out_, stop_.get(), buffers_, *r);
    }
  }

  void post_correct(const std::vector<StrokeSample>& s) {
    const float zmin = std::max(z_, 0.05f);
    const float zclamp = std::min(32.0f, zmin);
    const float pc = std::min(brush_.post_correct, 1.0f);
    float tol = std::max(6.0f * pc * pc, 0.05f) / zmin;
    if (brush_.post_correct_by_speed) {
      const double dt64 = s.back().time - s.front().time;
      const auto dt = static_cast<float>(dt64);
      if (std::isfinite(dt) && dt > 0.0001f) {
        float L = 0;
        for (std::size_t i = 1; i < s.size(); ++i) L += std::hypot(s[i].x - s[i - 1].x, s[i].y - s[i - 1].y);
        const float v = L / dt * z_;
        const float u = std::clamp((v - 200.0f) / 2000.0f, 0.0f, 1.0f);
        tol *= u * u * (3 - 2 * u) * 1.2f + 0.6f;
      }
    }
    const auto kept = simplify_with_stop(s, tol, *stop_);
    if (!kept) return;
    std::vector<StrokeSample> K;
    K.reserve(kept->size());
    for (std::size_t i : *kept) K.push_back(s[i]);
    if (brush_.post_correct_curve == 1 && K.size() > 2) K = corner_cut(corner_cut(K));

    const std::optional<DirtyRect> r0 = state_.dirty;
    clear_stroke_buffers_in_rect(stop_.get(), buffers_, r0);
    state_.dirty.reset();
    // The replay runs on a copy with the stabiliser off, so the live brush is
    // never left changed whichever way the replay ends.
    BrushData replay_brush = brush_;
    replay_brush.stabilizer = 0;
    StrokeSmoother fresh;
    fresh.stop = stop_;
    fresh.spike_filter = false;
    fresh.view_scale = zclamp;
    state_.tip_cycle = 0;
    state_.ribbon.has_previous = false;
    auto gen = [&] { generate_stroke_dabs(sink(), replay_brush, color_, dabs_, symmetry_, buffers_, state_); };
    for (std::size_t i = 0; i < K.size(); ++i) {
      if (stopped()) return;
      set_sample(fresh, K[i]);
      if (i == 0) {
        const Vec2 dir{K[1].x - K[0].x, K[1].y - K[0].y};
        begin_smoothed_stroke(fresh, replay_brush, K[0].x, K[0].y, K[0].pressure, dir, dabs_);
      } else {
        add_smoothed_stroke_sample(fresh, replay_brush, K[i].x, K[i].y, K[i].pressure, dabs_);
      }
      gen();
    }
    if (stopped()) return;
    finish_smoothed_stroke(fresh, replay_brush, K.back().x, K.back().y, K.back().pressure, dabs_);
    gen();
    const auto all = merge_rects(r0, state_.dirty);
    state_.dirty = all;
    if (all) send_stroke_region(out_, stop_.get(), buffers_, *all);
  }

  OutputSender out_;
  uint32_t width_, height_;
  StopFlag stop_;
  BrushData brush_ = default_brush();
  StrokeBuffers buffers_;
  StrokeSmoother smoother_;
  std::vector<Dab> dabs_;
  uint32_t color_ = 0;
  StrokeState state_;
  SymmetrySettings symmetry_;
  bool record_samples_ = false;
  float z_ = 1.0f;
};

}  // namespace

void brush_worker_main(Receiver<BrushWorkerMessage> input, OutputSender output, uint32_t width, uint32_t height,
                       StopFlag stop) {
  if (!stop) stop = std::make_shared<std::atomic<bool>>(false);
  if (stop->load()) return;
  Worker worker(std::move(output), width, height, stop);
  // However the loop ends, the input side closes before the worker (and with
  // it the output sender) goes: once the UI sees the output disconnect, its
  // sends already report the worker gone.
  struct CloseInput {
    Receiver<BrushWorkerMessage>& in;
    ~CloseInput() { in.close(); }
  } close_input{input};
  while (true) {
    if (worker.stopped()) return;
    auto msg = input.recv();
    if (!msg) return;  // every sender gone
    if (worker.stopped()) return;
    worker.handle(*msg.value);
  }
}

BrushWorkerHandle::Inner::~Inner() {
  if (stop) stop->store(true);
  input = Sender<BrushWorkerMessage>();
  output.close();
  if (thread.joinable()) thread.join();
}

bool BrushWorkerHandle::send(BrushWorkerMessage message) const {
  return inner_ && inner_->input.send(std::move(message));
}

Received<BrushWorkerOutput> BrushWorkerHandle::try_recv() {
  if (!inner_) return {RecvStatus::disconnected, std::nullopt};
  return inner_->output.try_recv();
}

Received<BrushWorkerOutput> BrushWorkerHandle::recv_until(Instant deadline) {
  if (!inner_) return {RecvStatus::disconnected, std::nullopt};
  return inner_->output.recv_until(deadline);
}

Result<BrushWorkerHandle> spawn_brush_worker(uint32_t width, uint32_t height) {
  auto [in_tx, in_rx] = make_channel<BrushWorkerMessage>();
  auto [out_tx, out_rx] = make_channel<BrushWorkerOutput>();
  auto stop = std::make_shared<std::atomic<bool>>(false);
  // The thread body owns its channel ends; they are dropped when it ends,
  // however it ends, which is what tells the UI that the worker is gone.
  auto rx = std::make_shared<Receiver<BrushWorkerMessage>>(std::move(in_rx));
  auto tx = std::make_shared<OutputSender>(std::move(out_tx));
  auto thread = spawn_named_thread("stamp-worker", [rx, tx, width, height, stop]() mutable {
    Receiver<BrushWorkerMessage> input = std::move(*rx);
    OutputSender output = std::move(*tx);
    rx.reset();
    tx.reset();
    brush_worker_main(std::move(input), std::move(output), width, height, stop);
  });
  if (!thread) return make_error(ErrorCode::io, "spawn stamp worker: " + thread.error().message);
  BrushWorkerHandle h;
  h.inner_ = std::make_unique<BrushWorkerHandle::Inner>();
  h.inner_->input = std::move(in_tx);
  h.inner_->output = std::move(out_rx);
  h.inner_->stop = stop;
  h.inner_->thread = std::move(thread.value());
  return h;
}

}  // namespace tamsel::paint
