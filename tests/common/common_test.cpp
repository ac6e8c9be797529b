#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "common/channel.h"
#include "common/clock.h"
#include "common/named_thread.h"
#include "common/once_cell.h"
#include "common/panic.h"
#include "common/result.h"
#include "common/utf.h"

namespace tamsel {
namespace {

using namespace std::chrono_literals;

TEST(Channel, ReportsEmptyValueAndDisconnectInOrder) {
  auto [tx, rx] = make_channel<int>();
  EXPECT_EQ(rx.try_recv().status, RecvStatus::empty);
  ASSERT_TRUE(tx.send(1));
  ASSERT_TRUE(tx.send(2));
  {
    Sender<int> moved = std::move(tx);
  }
  // Values sent before the last sender went are still delivered, then the disconnect.
  EXPECT_EQ(rx.try_recv().value, 1);
  EXPECT_EQ(rx.recv().value, 2);
  EXPECT_EQ(rx.try_recv().status, RecvStatus::disconnected);
  EXPECT_EQ(rx.recv_timeout(1s).status, RecvStatus::disconnected);
}

TEST(Channel, TimedReceiveTimesOutAndSendFailsWithoutReceiver) {
  auto [tx, rx] = make_channel<int>();
  auto r = rx.recv_until(MonotonicClock::now() + 20ms);
  EXPECT_EQ(r.status, RecvStatus::timeout);
  rx.close();
  EXPECT_FALSE(tx.send(3));
  EXPECT_FALSE(tx.receiver_alive());
}

TEST(Channel, ManyProducersDeliverEveryValueAndWakeAWaitingReceiver) {
  auto [tx, rx] = make_channel<int>();
  std::vector<std::thread> producers;
  for (int p = 0; p < 4; ++p) {
    producers.emplace_back([tx = tx, p] {
      for (int i = 0; i < 1000; ++i) tx.send(p * 1000 + i);
    });
  }
  { Sender<int> drop = std::move(tx); }
  long sum = 0;
  int count = 0;
  for (;;) {
    auto r = rx.recv();
    if (!r) break;
    sum += *r.value;
    ++count;
  }
  for (auto& t : producers) t.join();
  EXPECT_EQ(count, 4000);
  EXPECT_EQ(sum, 3999L * 4000 / 2);
}

TEST(OnceCell, RacingThreadsBuildTheValueOnce) {
  static OnceCell<std::vector<int>> cell;  // process-wide, as every cell is: never dropped
  std::atomic<int> builds{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  std::vector<const std::vector<int>*> seen(16);
  for (int i = 0; i < 16; ++i) {
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      seen[i] = &cell.get_or_init([&] {
        ++builds;
        std::this_thread::sleep_for(5ms);  // widen the race
        return std::vector<int>{1, 2, 3};
      });
    });
  }
  EXPECT_EQ(cell.get(), nullptr);
  go = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(builds, 1);
  for (auto* p : seen) EXPECT_EQ(p, cell.get());
}

TEST(Clock, CheckedAddRefusesOverflowAndManualClockMovesOnlyWhenTold) {
  Instant near_max = Instant(Duration(std::numeric_limits<Duration::rep>::max() - 5));
  EXPECT_FALSE(checked_add(near_max, Duration(6)).has_value());
  EXPECT_TRUE(checked_add(near_max, Duration(5)).has_value());
  ManualClock clock;
  Instant t0 = clock.now();
  EXPECT_EQ(clock.now(), t0);
  clock.advance(1500ms);
  EXPECT_EQ(clock.now() - t0, Duration(1500ms));
}

TEST(Utf, RoundTripsTextAndBytesThatAreNotUtf8) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"C:\\a", u"C:\\a"},
      {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
      {"\xF0\x9F\x8E\xA8", u"\U0001F3A8"},  // beyond the BMP: a surrogate pair
      {"a\xFF" "b", u"a\xDCFF" u"b"},         // a stray byte travels as a lone low surrogate
      {"\xC0\xAF", u"\xDCC0\xDCAF"},          // an overlong form is not decoded
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_to_utf16(c.utf8), c.utf16);
    EXPECT_EQ(utf16_to_utf8(c.utf16), c.utf8);
  }
  EXPECT_EQ(utf16_to_utf8(u"\xD800x"), "\xEF\xBF\xBDx");  // a lone high surrogate cannot be kept
  EXPECT_FALSE(is_valid_utf8("a\xFF"));
  EXPECT_TRUE(is_valid_utf8("\xE6\x97\xA5"));
}

TEST(Result, CarriesValueOrError) {
  Result<int> ok = 5;
  Result<int> bad = make_error(ErrorCode::parse, "line 3: bad number");
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(*ok, 5);
  EXPECT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().code, ErrorCode::parse);
  EXPECT_EQ(bad.value_or(7), 7);
  Status s = make_error(ErrorCode::io, "x");
  EXPECT_FALSE(s.ok());
}

TEST(Panic, OnANamedThreadEndsThatThreadOnlyAfterTheHook) {
  std::vector<PanicInfo> seen;
  PanicHook earlier = take_panic_hook();
  set_panic_hook([&](const PanicInfo& info) { seen.push_back(info); });
  auto [tx, rx] = make_channel<int>();
  bool after_panic = false;
  auto t = spawn_named_thread("brush-worker", [tx = std::move(tx), &after_panic]() mutable {
    tx.send(1);
    panic("tile index out of range");
    after_panic = true;
  });
  ASSERT_TRUE(t.ok());
  t->join();
  set_panic_hook(earlier);
  EXPECT_FALSE(after_panic);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, "tile index out of range");
  EXPECT_EQ(seen[0].thread_name, "brush-worker");
  EXPECT_GT(seen[0].line, 0u);
  // The owner sees the worker's channel end.
  EXPECT_EQ(rx.try_recv().value, 1);
  EXPECT_EQ(rx.try_recv().status, RecvStatus::disconnected);
}

TEST(PanicDeathTest, OnTheMainThreadExitsWith101) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(panic("broken invariant"), ::testing::ExitedWithCode(101), "broken invariant");
}

}  // namespace
}  // namespace tamsel
