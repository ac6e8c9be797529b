#include "common/json.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tamsel::json {
namespace {

TEST(Json, ParsesValuesAndKeepsKeyOrder) {
  Result<Value> v = parse(" {\"b\":[1,-2.5e3,true,null],\"a\":\"x\\u00e9\\ud83d\\ude00\\n\"} ");
  ASSERT_TRUE(v.ok()) << v.error().message;
  ASSERT_EQ(v->as_object().size(), 2u);
  EXPECT_EQ(v->as_object()[0].first, "b");
  EXPECT_EQ(v->find("a")->as_string(), "x\xc3\xa9\xf0\x9f\x98\x80\n");
  const Array& b = v->find("b")->as_array();
  EXPECT_EQ(b[0].as_u64(), 1u);
  EXPECT_FALSE(b[1].as_u64().has_value());
  EXPECT_EQ(b[1].as_double(), -2500.0);
  EXPECT_TRUE(b[3].is_null());
  EXPECT_EQ(to_compact_text(*v), "{\"b\":[1,-2.5e3,true,null],\"a\":\"x\xc3\xa9\xf0\x9f\x98\x80\\n\"}");
}

TEST(Json, NumberForms) {
  auto num = [](const char* t) { return *parse(t); };
  EXPECT_EQ(num("18446744073709551615").as_u64(), 18446744073709551615ull);
  EXPECT_FALSE(num("18446744073709551616").as_u64().has_value());
  EXPECT_FALSE(num("-1").as_u64().has_value());
  EXPECT_EQ(num("-1").as_i64(), -1);
  EXPECT_FALSE(num("1.0").as_i64().has_value());
  EXPECT_FALSE(num("1e2").is_integer_form());
  EXPECT_TRUE(std::isinf(*num("1e999").as_double()));
  EXPECT_EQ(*num("1e-999").as_double(), 0.0);
}

TEST(Json, RefusesMalformedText) {
  for (const char* bad : {"", "{", "[1,]", "{\"a\":1,}", "01", "1.", "-", "\"a", "\"\\x\"", "\"\\ud800\"", "tru",
                          "{\"a\":1,\"a\":2}", "[1] 2", "{a:1}", "\"tab\there\""}) {
    EXPECT_FALSE(parse(bad).ok()) << bad;
  }
  Result<Value> dup = parse("{\"a\":1,\"a\":2}");
  EXPECT_NE(dup.error().message.find("duplicate key `a` at line 1, column 8"), std::string::npos)
      << dup.error().message;
  EXPECT_TRUE(parse("{\"a\":1,\"a\":2}", ParseOptions{127, true}).ok());
}

// The duplicate-key check once compared every key with all earlier ones, so a
// 1 MB object took seconds; its speed is measured in bench/common_json_bench.cpp.
TEST(Json, LargeObjectsOfDistinctKeysParseAndDuplicatesAreStillFound) {
  constexpr int kKeys = 80000;  // about 1.2 MB of text
  std::string text = "{";
  for (int i = 0; i < kKeys; ++i) text += (i ? ",\"key" : "\"key") + std::to_string(i) + "\":" + std::to_string(i);
  Result<Value> big = parse(text + "}");
  ASSERT_TRUE(big.ok()) << big.error().message;
  ASSERT_EQ(big->as_object().size(), static_cast<std::size_t>(kKeys));
  EXPECT_EQ(big->as_object()[kKeys - 1].second.as_u64(), static_cast<std::uint64_t>(kKeys - 1));

  // A repeat of a key first seen before the index took over, and of the last one.
  for (int repeated : {3, kKeys - 1}) {
    const std::string with_dup = text + ",\"key" + std::to_string(repeated) + "\":0}";
    Result<Value> dup = parse(with_dup);
    ASSERT_FALSE(dup.ok()) << repeated;
    EXPECT_EQ(dup.error().message, "duplicate key `key" + std::to_string(repeated) + "` at line 1, column " +
                                       std::to_string(text.size() + 2));
  }
  EXPECT_TRUE(parse(text + ",\"key7\":0}", ParseOptions{127, true}).ok());
}

TEST(Json, ValuesKnowWhereTheyStart) {
  const std::string text = "{\"a\": [1,\n  {\"b\": \"x\"}]}";
  Result<Value> v = parse(text);
  ASSERT_TRUE(v.ok());
  const Value& inner = v->find("a")->as_array()[1];
  EXPECT_EQ(describe_position(text, v->offset()), "line 1, column 1");
  EXPECT_EQ(describe_position(text, v->find("a")->as_array()[0].offset()), "line 1, column 8");
  EXPECT_EQ(describe_position(text, inner.offset()), "line 2, column 3");
  EXPECT_EQ(describe_position(text, inner.find("b")->offset()), "line 2, column 9");
}

TEST(Json, DepthLimit) {
  std::string deep(127, '[');
  deep += std::string(127, ']');
  EXPECT_TRUE(parse(deep).ok());
  EXPECT_FALSE(parse("[" + deep + "]").ok());
  std::string very_deep(100000, '[');  // fails at the limit instead of overflowing the stack
  EXPECT_FALSE(parse(very_deep).ok());
}

TEST(Json, FloatWriting) {
  for (float f : {0.1f, 3.0f, -0.0f, 1e-30f, 3.4028235e38f, 123.456f}) {
    std::string out;
    append_f32(out, f);
    EXPECT_EQ(static_cast<float>(*parse(out)->as_double()), f) << out;
  }
  std::string out;
  append_f32(out, NAN);
  append_f32(out, 3.0f);
  EXPECT_EQ(out, "null3.0");
}

}  // namespace
}  // namespace tamsel::json
