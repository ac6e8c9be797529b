#include "render/brush_replies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "../gpu/gpu_test_support.h"

namespace tamsel::render {
namespace {

using namespace std::chrono_literals;
using paint::BrushWorkerOutput;
using paint::DirtyRect;

// The worker's end of the reply channel is the test's; commits and restarts
// are recorded.
class FakeReplyHost final : public BrushReplyHost {
 public:
  FakeReplyHost() {
    auto [tx, rx] = make_channel<BrushWorkerOutput>();
    worker = std::move(tx);
    replies_ = std::move(rx);
  }
  Received<BrushWorkerOutput> try_recv() override { return replies_.try_recv(); }
  void commit_stroke(const PendingStrokeCommit& commit, paint::StrokeEnd result) override {
    commits.push_back(commit.stroke);
    committed_rects.push_back(result.rect);
  }
  void restart_worker(bool stroke_lost) override { restarts.push_back(stroke_lost); }

  Sender<BrushWorkerOutput> worker;
  std::vector<StrokeCommitData> commits;
  std::vector<std::optional<DirtyRect>> committed_rects;
  std::vector<bool> restarts;

 private:
  Receiver<BrushWorkerOutput> replies_;
};

paint::Region solid_reply_region(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h, std::uint8_t v) {
  return {std::vector<std::uint8_t>(std::size_t{w} * h * 4, v), x, y, w, h};
}

class BrushRepliesTest : public gpu::testing::GpuTest {
 protected:
  static constexpr std::uint32_t kSide = 128;

  void SetUp() override {
    GpuTest::SetUp();
    if (HasFatalFailure()) return;
    overlay_.queue = queue_;
    overlay_.texture = device_.create_texture({"overlay", {kSide, kSide, 1}, 1, gpu::TextureDimension::d2,
                                               gpu::TextureFormat::rgba8_unorm,
                                               gpu::TextureUsage::copy_dst | gpu::TextureUsage::copy_src, {}});
    overlay_.width = overlay_.height = kSide;
    overlay_.pixels.assign(kSide * kSide * 4, 0);
    queue_.write_texture({overlay_.texture, 0, {0, 0, 0}}, overlay_.pixels, {0, kSide * 4, kSide}, {kSide, kSide, 1});
  }

  BrushReplyDrain drain(Duration at) { return drain_brush_worker_replies(state_, overlay_, host_, t0_ + at); }
  std::uint8_t overlay_byte(std::uint32_t x, std::uint32_t y) {
    return read_texture(overlay_.texture, 0, {1, 1, 1}, {x, y, 0})[0];
  }
  void finish_requested_at(Duration at) { state_.pending_commit = make_pending_stroke_commit({0.5f}, t0_ + at); }

  Instant t0_ = Instant{} + 100s;
  StrokeOverlay overlay_;
  LiveStrokeState state_;
  FakeReplyHost host_;
};

// Two regions in one frame give their union in both rectangles, and their
// pixels land in the overlay.
TEST_F(BrushRepliesTest, RegionsGrowBothRectangles) {
  host_.worker.send(solid_reply_region(10, 10, 5, 5, 40));
  host_.worker.send(solid_reply_region(100, 20, 1, 1, 42));
  EXPECT_EQ(drain(0s).replies, 2u);
  EXPECT_EQ(state_.pending_dirty_rect, (DirtyRect{10, 10, 100, 20}));
  EXPECT_EQ(state_.overlay_dirty_rect, (DirtyRect{10, 10, 100, 20}));
  EXPECT_EQ(overlay_byte(14, 14), 40);
  EXPECT_EQ(overlay_byte(100, 20), 42);
  EXPECT_EQ(overlay_byte(15, 15), 0);
}

// Each frame hands only what the stroke added since the last one to the
// dirty-tile render, while the stroke's whole extent stays for its commit.
TEST_F(BrushRepliesTest, EachFrameHandsItsNewPixelsToTheDirtyRender) {
  DamageBounds damage;
  take_overlay_damage(state_, damage);
  EXPECT_FALSE(damage.tracking) << "nothing drawn, nothing to track";

  host_.worker.send(solid_reply_region(10, 10, 5, 5, 40));
  drain(0s);
  take_overlay_damage(state_, damage);
  EXPECT_TRUE(damage.tracking);
  EXPECT_EQ(damage.rect, (DirtyRect{10, 10, 14, 14}));
  EXPECT_FALSE(state_.overlay_dirty_rect);
  damage.rect.reset();  // the frame's dirty render took it

  host_.worker.send(solid_reply_region(100, 20, 1, 1, 42));
  drain(0s);
  take_overlay_damage(state_, damage);
  EXPECT_EQ(damage.rect, (DirtyRect{100, 20, 100, 20}));
  EXPECT_EQ(state_.pending_dirty_rect, (DirtyRect{10, 10, 100, 20}));
  // Bounds not yet taken grow instead of being replaced.
  host_.worker.send(solid_reply_region(0, 0, 1, 1, 43));
  drain(0s);
  take_overlay_damage(state_, damage);
  EXPECT_EQ(damage.rect, (DirtyRect{0, 0, 100, 20}));
}

// What cannot be written as it stands is cut to the overlay or dropped, never
// handed to the texture write, which would refuse it as a graphics failure:
// a region past the overlay's edge grows the rectangles by the part written;
// an empty one, one wholly outside, and one whose buffer is shorter than its
// size write and grow nothing.
TEST_F(BrushRepliesTest, RegionsAreClippedOrDropped) {
  host_.worker.send(solid_reply_region(20, 20, 0, 7, 41));
  host_.worker.send(solid_reply_region(kSide + 10, 20, 1, 1, 42));
  auto short_buffer = solid_reply_region(0, 0, 8, 8, 43);
  short_buffer.pixels.resize(8 * 8 * 4 - 1);
  host_.worker.send(std::move(short_buffer));
  host_.worker.send(solid_reply_region(kSide - 2, kSide - 3, 10, 10, 44));
  EXPECT_EQ(drain(0s).replies, 4u);
  const DirtyRect written{kSide - 2, kSide - 3, kSide - 1, kSide - 1};
  EXPECT_EQ(state_.pending_dirty_rect, written);
  EXPECT_EQ(state_.overlay_dirty_rect, written);
  EXPECT_EQ(overlay_byte(kSide - 1, kSide - 1), 44);
  EXPECT_EQ(overlay_byte(0, 0), 0);
}

// LastDab is kept only until the finish is asked for; a stroke's end is
// committed when a commit waits, and dropped when none does.
TEST_F(BrushRepliesTest, LastDabAndStrokeEnd) {
  host_.worker.send(paint::Cursor{3, 4});
  drain(0s);
  EXPECT_EQ(state_.last_dab_position, (paint::Vec2{3, 4}));
  finish_requested_at(0s);
  host_.worker.send(paint::Cursor{7, 8});
  paint::StrokeEnd end;
  end.rect = DirtyRect{1, 2, 3, 4};
  host_.worker.send(std::move(end));
  drain(1s);
  EXPECT_EQ(state_.last_dab_position, (paint::Vec2{3, 4}));
  ASSERT_EQ(host_.commits.size(), 1u);
  EXPECT_EQ(host_.commits[0].opacity, 0.5f);
  EXPECT_EQ(host_.committed_rects[0], (DirtyRect{1, 2, 3, 4}));
  EXPECT_FALSE(state_.pending_commit);

  host_.worker.send(paint::StrokeEnd{});
  drain(2s);
  EXPECT_EQ(host_.commits.size(), 1u);
  EXPECT_TRUE(host_.restarts.empty());
}

// The finish deadline: an end at 2.9 s commits; nothing by 3 s restarts the
// worker with the stroke lost, once; a worker still sending the stroke's
// pixels gets 3 s more each time, up to 30 s after the finish request.
TEST_F(BrushRepliesTest, FinishDeadline) {
  struct Case {
    const char* what;
    std::vector<Duration> regions_at;  // a region taken in by the frame at each time
    std::optional<Duration> end_at;    // the end taken in at this time
    Duration restart_at;               // the first frame that restarts (0: none expected)
  };
  const Case cases[] = {
      {"end at 2.9 s", {}, 2900ms, 0s},
      {"silent worker", {}, std::nullopt, 3s},
      {"still stamping at 2.5 s, end at 5 s", {2500ms}, 5s, 0s},
      {"stamping stops at 2.5 s", {2500ms}, std::nullopt, 5500ms},
      {"stamping forever", {1s, 3s, 6s, 9s, 12s, 15s, 18s, 21s, 24s, 27s, 29s}, std::nullopt, 30s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state_ = {};
    host_.commits.clear();
    host_.restarts.clear();
    finish_requested_at(0s);
    std::vector<Duration> frames = c.regions_at;
    if (c.end_at) frames.push_back(*c.end_at);
    std::sort(frames.begin(), frames.end());
    Duration at = 0s;
    for (const Duration frame : frames) {
      // Frames every 100 ms up to the reply, none of them restarting.
      for (; at < frame; at += 100ms) {
        ASSERT_FALSE(drain(at).restarted) << std::chrono::duration<double>(at).count();
      }
      if (c.end_at && frame == *c.end_at) {
        host_.worker.send(paint::StrokeEnd{});
      } else {
        host_.worker.send(solid_reply_region(0, 0, 1, 1, 9));
      }
    }
    if (c.restart_at == 0s) {
      ASSERT_FALSE(drain(at).restarted);
      EXPECT_EQ(host_.commits.size(), 1u);
      EXPECT_FALSE(drain(at + 60s).restarted);
      continue;
    }
    for (; at < c.restart_at; at += 100ms) ASSERT_FALSE(drain(at).restarted);
    EXPECT_TRUE(drain(c.restart_at).restarted);
    EXPECT_EQ(host_.restarts, std::vector<bool>{true});
    EXPECT_FALSE(state_.pending_commit);
    EXPECT_FALSE(drain(c.restart_at + 10s).restarted);
  }
}

// A worker gone mid-stroke is restarted once in that frame, with the stroke
// in progress counted as lost, even when a commit is past its deadline too;
// gone while idle, it is restarted with nothing lost.
TEST_F(BrushRepliesTest, DisconnectedWorkerIsRestartedOnce) {
  state_.stroke_in_progress = true;
  finish_requested_at(0s);
  host_.worker.send(solid_reply_region(1, 1, 2, 2, 5));
  host_.worker = Sender<BrushWorkerOutput>();
  auto d = drain(5s);
  EXPECT_TRUE(d.disconnected);
  EXPECT_EQ(d.replies, 1u);  // what was sent before is still taken in
  EXPECT_EQ(host_.restarts, std::vector<bool>{true});
  EXPECT_EQ(state_.overlay_dirty_rect, (DirtyRect{1, 1, 2, 2}));

  FakeReplyHost idle;
  LiveStrokeState idle_state;
  idle.worker = Sender<BrushWorkerOutput>();
  drain_brush_worker_replies(idle_state, overlay_, idle, t0_);
  EXPECT_EQ(idle.restarts, std::vector<bool>{false});
}

// The shape preview uploads its changed rectangle, or the whole overlay, and
// takes the request in every case.
TEST_F(BrushRepliesTest, ShapePreviewUploads) {
  ShapePreviewState shape{true, true, true};
  const CanvasSize canvas{kSide, kSide};
  int draws = 0;
  std::optional<DirtyRect> next = DirtyRect{4, 5, 6, 7};
  const DrawShapePreview draw = [&]() -> std::optional<DirtyRect> {
    ++draws;
    for (std::size_t i = 0; i < overlay_.pixels.size(); ++i) overlay_.pixels[i] = static_cast<std::uint8_t>(draws * 50);
    return next;
  };
  upload_shape_preview(state_, overlay_, shape, canvas, draw);
  EXPECT_FALSE(shape.requested);
  EXPECT_EQ(state_.overlay_dirty_rect, (DirtyRect{4, 5, 6, 7}));
  EXPECT_EQ(overlay_byte(6, 7), 50);
  EXPECT_EQ(overlay_byte(7, 7), 0);  // outside the changed rectangle

  next.reset();
  shape.requested = true;
  upload_shape_preview(state_, overlay_, shape, canvas, draw);
  EXPECT_EQ(state_.pending_dirty_rect, (DirtyRect{0, 0, kSide - 1, kSide - 1}));
  EXPECT_EQ(state_.overlay_dirty_rect, (DirtyRect{0, 0, kSide - 1, kSide - 1}));
  EXPECT_EQ(overlay_byte(kSide - 1, kSide - 1), 100);

  // No request, or no drag showing content: nothing drawn, the flag cleared.
  for (ShapePreviewState idle : {ShapePreviewState{false, true, true}, ShapePreviewState{true, false, true},
                                 ShapePreviewState{true, true, false}}) {
    upload_shape_preview(state_, overlay_, idle, canvas, draw);
    EXPECT_FALSE(idle.requested);
  }
  EXPECT_EQ(draws, 2);
}

// Waiting for a stroke's end: replies already waiting are applied even past
// the deadline (a cursor does not move the pen position) and the end is
// committed; an empty channel loses the stroke; without a pending commit
// nothing happens.
TEST_F(BrushRepliesTest, FinishWaitsForTheEndAndLosesTheStrokeOnSilence) {
  const auto late = [this] { return t0_ + 60s; };
  EXPECT_FALSE(finish_pending_brush_stroke(state_, &overlay_, host_, late));
  EXPECT_TRUE(host_.restarts.empty());

  finish_requested_at(0s);
  host_.worker.send(solid_reply_region(4, 4, 2, 2, 90));
  host_.worker.send(paint::Cursor{7, 7});
  host_.worker.send(paint::StrokeEnd{DirtyRect{4, 4, 5, 5}, std::nullopt, {}});
  EXPECT_TRUE(finish_pending_brush_stroke(state_, &overlay_, host_, late));
  EXPECT_EQ(host_.commits.size(), 1u);
  EXPECT_EQ(host_.committed_rects[0], (DirtyRect{4, 4, 5, 5}));
  EXPECT_EQ(state_.pending_dirty_rect, (DirtyRect{4, 4, 5, 5}));
  EXPECT_FALSE(state_.last_dab_position);
  EXPECT_FALSE(state_.pending_commit);
  EXPECT_EQ(overlay_byte(5, 5), 90);

  finish_requested_at(0s);
  EXPECT_FALSE(finish_pending_brush_stroke(state_, &overlay_, host_, late));
  EXPECT_EQ(host_.restarts, std::vector<bool>{true});
  EXPECT_EQ(host_.commits.size(), 1u);
  EXPECT_FALSE(state_.pending_commit);
}

}  // namespace
}  // namespace tamsel::render
