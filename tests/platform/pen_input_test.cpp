#include "platform/pen_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <string>

#include "platform/session_end.h"
#include "platform/xinput_pen.h"

namespace tamsel::platform {
namespace {

TEST(PointerDeviceTable, NamesShareNumbersAndBlankNamesGetNone) {
  const std::uint16_t a = pointer_device_number("Tablet Pen A");
  ASSERT_NE(a, 0);
  EXPECT_EQ(pointer_device_number("  Tablet Pen A\t"), a) << "white space is trimmed";
  EXPECT_EQ(pointer_device_number(std::string("Tablet Pen A\0junk", 17)), a) << "cut at the first NUL";
  const std::uint16_t b = pointer_device_number("Tablet Pen B");
  EXPECT_NE(b, a);
  EXPECT_EQ(pointer_device_number(" \t\u3000 "), 0) << "only white space";
  EXPECT_EQ(pointer_device_number(""), 0);
  EXPECT_EQ(registered_pointer_device_name(a), "Tablet Pen A");
  EXPECT_EQ(registered_pointer_device_name(0), std::nullopt);
  EXPECT_EQ(registered_pointer_device_name(65535), std::nullopt);
  EXPECT_EQ(pointer_device_number("Stift \xff"), pointer_device_number("Stift \xEF\xBF\xBD")) << "bad UTF-8 is U+FFFD";
}

// A device without a usable name is asked again on every 257th sample only;
// a change of the device list makes every device asked again.
TEST(DeviceNumberCache, NamelessDeviceIsAskedAgainAfter256Samples) {
  DeviceNumberCache cache;
  int asked = 0;
  std::string name;
  auto name_of = [&](std::uint32_t) {
    ++asked;
    return name;
  };
  EXPECT_EQ(cache.number_for(7, name_of), 0);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(cache.number_for(7, name_of), 0);
  EXPECT_EQ(asked, 1);
  name = "Late Named Pen";
  const std::uint16_t n = cache.number_for(7, name_of);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(n, pointer_device_number("Late Named Pen"));
  EXPECT_EQ(cache.number_for(7, name_of), n);
  EXPECT_EQ(asked, 2) << "a known number is not asked for again";
  cache.clear();
  cache.number_for(7, name_of);
  EXPECT_EQ(asked, 3);
}

TEST(PenSampleQueue, TakeGivesArrivalOrderAndEmpties) {
  PenSampleQueue q;
  for (int i = 0; i < 3; ++i) q.push(PenSample{.x = double(i)});
  const auto got = q.take();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].x, 0);
  EXPECT_EQ(got[2].x, 2);
  EXPECT_TRUE(q.take().empty());
}

TEST(XInputPenValues, PressureTiltAndTimeConversions) {
  EXPECT_FLOAT_EQ(pen_pressure_from_valuator(512, 0, 1024), 0.5f);
  EXPECT_FLOAT_EQ(pen_pressure_from_valuator(2000, 0, 1024), 1.0f) << "clamped";
  EXPECT_FLOAT_EQ(pen_pressure_from_valuator(5, 10, 10), 1.0f) << "no usable range: full pressure";
  EXPECT_FLOAT_EQ(pen_pressure_from_valuator(NAN, 0, 1), 1.0f);

  EXPECT_FLOAT_EQ(pen_tilt_from_valuator(-30, -64, 63), -30.0f) << "drivers report degrees";
  EXPECT_FLOAT_EQ(pen_tilt_from_valuator(65535, 0, 65535), 90.0f) << "a wider range is scaled";
  EXPECT_FLOAT_EQ(pen_tilt_from_valuator(NAN, -64, 63), 0.0f);

  EXPECT_DOUBLE_EQ(pen_event_time_seconds(1000, 1250, 10.0), 9.75);
  EXPECT_DOUBLE_EQ(pen_event_time_seconds(0xFFFFFF00u, 0x1'0000'0010ull, 10.0), 10.0 - 0.272) << "wraps";
  EXPECT_DOUBLE_EQ(pen_event_time_seconds(5000, 1000, 10.0), 10.0) << "from the future";
  EXPECT_DOUBLE_EQ(pen_event_time_seconds(1000, 9000, 10.0), 10.0) << "another clock";
}

int g_previous_term_calls = 0;
void count_term(int) { ++g_previous_term_calls; }

// SIGTERM marks the end of the session and still reaches the handler that was
// there before (the window layer's, which makes the quit request).
TEST(SessionEnd, SigtermSetsTheFlagAndKeepsThePreviousHandler) {
  struct sigaction sa {};
  sa.sa_handler = &count_term;
  sigemptyset(&sa.sa_mask);
  struct sigaction old {};
  ASSERT_EQ(::sigaction(SIGTERM, &sa, &old), 0);
  install_session_end_notice();
  install_session_end_notice();  // twice is once
  EXPECT_FALSE(session_ending());
  ::raise(SIGTERM);
  EXPECT_TRUE(session_ending());
  EXPECT_EQ(g_previous_term_calls, 1);
  ::sigaction(SIGTERM, &old, nullptr);
}

}  // namespace
}  // namespace tamsel::platform
