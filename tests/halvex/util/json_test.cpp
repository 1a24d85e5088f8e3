/*
 * Pins down the JSON helpers: parsing with a nesting limit, dumping, typed getters and setters,
 * and hlvSafeJsonMap. The number and boolean getters raise worded exceptions, while the string
 * getter and the map fall back to empty values. Most expectations compare exact text, so a changed
 * message or member order fails here. The nesting test changes a setting that later tests also run
 * under, so it has to put it back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "halvex/core/settings.h"
#include "halvex/util/json/json.h"

namespace {

// Returns the text of a std::exception, or a marker that matches no expected error when the call
// returns normally. Anything thrown that is not a std::exception passes through and fails the
// test.
std::string thrownText(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<nothing thrown>";
}

}  // namespace

TEST(JsonParse, InvalidGivesNullAndParseStrChecksFirst) {
  EXPECT_TRUE(hlvJsonParse("{broken").is_null());
  EXPECT_EQ(hlvJsonParse("{\"a\":1}")["a"], 1);
  EXPECT_TRUE(hlvJsonParseStr(nullptr).is_null());
  EXPECT_TRUE(hlvJsonParseStr("[1,").is_null());
  EXPECT_EQ(hlvJsonParseStr("[1,2]").size(), 2u);
}

TEST(JsonParse, NestingBeyondTheLimitIsRefusedWithALogLine) {
  // A server's 58,600 "[" once overflowed the stack in the copy of the parse.
  const std::string deep(58600, '[');
  // The capture has to start before the parses, and GetCapturedStderr ends it, so that the second
  // capture below can begin. Google Test aborts when two captures of one stream overlap.
  testing::internal::CaptureStderr();
  // The closing brackets make the text valid JSON, so depth is the one reason left to refuse it.
  EXPECT_TRUE(hlvJsonParse(deep + std::string(58600, ']')).is_null());
  EXPECT_TRUE(hlvJsonParseStr((deep + std::string(58600, ']')).c_str()).is_null());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("JSON nested deeper than 512 levels refused"),
            std::string::npos);

  // The override outlives this line and is taken back at the end of the test. Just EXPECT checks
  // stand in between, because a failing ASSERT would return early and leave the limit at 3 for
  // later tests.
  hlvSettingOverride(HLV_SETTING_UTIL_JSON_NESTING_LIMIT, "3");
  // The limit itself still parses: array, object, array make 3 levels in the first case, and one
  // more array makes 4 and is refused. Objects and arrays count alike.
  struct Case {
    const char* text;
    bool parses;
  } cases[] = {
      {R"([{"a":[1]}])", true},
      {R"([{"a":[[1]]}])", false},
      {R"({"a":"[[[[{{{{\"[[[["})", true},  // brackets in strings do not count
      {R"([[1],[2],{"b":[3]}])", true},     // siblings do not add up
  };
  testing::internal::CaptureStderr();
  for (const auto& c : cases) {
    EXPECT_EQ(!hlvJsonParse(c.text).is_null(), c.parses) << c.text;
    EXPECT_EQ(!hlvJsonParseStr(c.text).is_null(), c.parses) << c.text;
  }
  hlvSafeJsonMap map;
  // The object and its four arrays make 5 levels. The refusal covers the whole document, so the
  // harmless member "n" is not loaded either.
  map.loadJson(R"({"n":1,"deep":[[[[1]]]]})");
  EXPECT_EQ(map.size(), 0u);
  testing::internal::GetCapturedStderr();
  hlvSettingOverride(HLV_SETTING_UTIL_JSON_NESTING_LIMIT, nullptr);
}

TEST(JsonDump, IndentAndSortedMembers) {
  hlvJson value = {{"b", 1}, {"a", {{"z", true}}}};
  EXPECT_EQ(hlvJsonDump(value, -1), "{\"a\":{\"z\":true},\"b\":1}");
  EXPECT_EQ(hlvJsonDump(value, 2), "{\n  \"a\": {\n    \"z\": true\n  },\n  \"b\": 1\n}");
  // The value for "u" is 2^64 - 1, which no signed 64-bit integer holds, so the dump has to keep
  // signed and unsigned apart.
  std::map<std::string, hlvJsonBasicValue> members{
      {"s", std::string("x")}, {"i", int64_t(-2)}, {"u", uint64_t(18446744073709551615ull)},
      {"f", true}, {"d", 1.5}};
  EXPECT_EQ(hlvJsonDumpMap(members, -1),
            "{\"d\":1.5,\"f\":true,\"i\":-2,\"s\":\"x\",\"u\":18446744073709551615}");
}

TEST(JsonGet, NumbersConvertAndErrorsAreWorded) {
  hlvJson object = {{"n", 7}, {"b", true}, {"f", 2.9}, {"s", "text"}, {"big", 18446744073709551615ull},
                    {"nil", nullptr}};
  // The number getters also take booleans, true giving 1, and cut fractions toward zero, so 2.9
  // gives 2.
  EXPECT_EQ(hlvJsonGetInt(object, "n"), 7);
  EXPECT_EQ(hlvJsonGetUint(object, "b"), 1u);
  EXPECT_EQ(hlvJsonGetInt(object, "f"), 2);
  EXPECT_EQ(hlvJsonGetUint64(object, "big"), 18446744073709551615ull);
  EXPECT_TRUE(hlvJsonGetBool(object, "b"));

  EXPECT_EQ(thrownText([&] { hlvJsonGetUint(object, "gone"); }), "Key not found: gone");
  EXPECT_EQ(thrownText([&] { hlvJsonGetUint64(object, nullptr); }), "Key is NULL");
  EXPECT_NE(thrownText([&] { hlvJsonGetInt(object, "s"); }).find("type must be number, but is string"),
            std::string::npos);
  // The conversion goes one way: a number is not accepted as a boolean.
  EXPECT_NE(thrownText([&] { hlvJsonGetBool(object, "n"); }).find("type must be boolean, but is number"),
            std::string::npos);
  // A container that is no object reports a missing key, not a wrong type.
  EXPECT_EQ(thrownText([&] { hlvJsonGetInt(hlvJson::array(), "n"); }), "Key not found: n");
}

TEST(JsonGet, NumbersOutsideTheTypeRaiseInsteadOfWrapping) {
  const char* kOutOfRange = "Number out of range: v";
  // The range is checked after the fraction is cut. So -2147483648.9 becomes -2147483648 and fits
  // an int, and -0.5 becomes 0 and fits a uint, while -1.5 becomes -1 and is refused.
  struct Case {
    const char* json;
    const char* getter;
    int64_t expected;  // when `error` is null
    const char* error;
  } cases[] = {
      {"1e300", "int", 0, kOutOfRange},
      {"1e300", "uint", 0, kOutOfRange},
      {"1e300", "uint64", 0, kOutOfRange},
      {"-1.5", "uint", 0, kOutOfRange},
      {"-1.5", "uint64", 0, kOutOfRange},
      {"-1", "uint64", 0, kOutOfRange},
      {"-0.5", "uint", 0, nullptr},  // cut toward zero: 0 fits
      {"-2.9", "int", -2, nullptr},
      {"2147483648", "int", 0, kOutOfRange},
      {"-2147483648.9", "int", -2147483648LL, nullptr},
      {"-2147483649", "int", 0, kOutOfRange},
      {"4294967296", "uint", 0, kOutOfRange},
      {"4294967295.5", "uint", 4294967295LL, nullptr},
      {"18446744073709551616.0", "uint64", 0, kOutOfRange},  // 2^64
      {"\"7\"", "int", 0, "type must be number, but is string"},
      {"[1]", "uint64", 0, "type must be number, but is array"},
  };
  for (const auto& c : cases) {
    hlvJson object = hlvJsonParse(std::string("{\"v\":") + c.json + "}");
    ASSERT_TRUE(object.is_object()) << c.json;
    // An int64_t holds both the int and the uint results unchanged, so one variable serves the
    // three getters. It stays 0 when the getter throws.
    int64_t got = 0;
    std::string error = thrownText([&] {
      if (std::string(c.getter) == "int") got = hlvJsonGetInt(object, "v");
      if (std::string(c.getter) == "uint") got = hlvJsonGetUint(object, "v");
      if (std::string(c.getter) == "uint64") got = static_cast<int64_t>(hlvJsonGetUint64(object, "v"));
    });
    if (c.error) {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.json << " as " << c.getter << ": " << error;
    } else {
      EXPECT_EQ(error, "<nothing thrown>") << c.json << " as " << c.getter;
      EXPECT_EQ(got, c.expected) << c.json << " as " << c.getter;
    }
  }
  // The table compares texts alone; this fixes the exception type that callers can catch.
  EXPECT_THROW(hlvJsonGetUint(hlvJsonParse(R"({"v":1e300})"), "v"), std::out_of_range);
}

// Unlike the number getters, the string getter raises nothing in these cases. Callers cannot tell
// an empty text from a missing key, a null or a value of another type.
TEST(JsonGet, StringsAreLenientForMissingNullAndWrongTypes) {
  hlvJson object = {{"s", "text"}, {"nil", nullptr}, {"n", 1}, {"o", {{"a", 1}}}, {"b", true}};
  EXPECT_EQ(hlvJsonGetStr(object, "s"), "text");
  EXPECT_EQ(hlvJsonGetStr(object, "nil"), "");
  EXPECT_EQ(hlvJsonGetStr(object, "gone"), "");
  EXPECT_EQ(hlvJsonGetStr(object, nullptr), "");
  EXPECT_EQ(hlvJsonGetStr(hlvJson(), "s"), "");
  for (const char* wrong : {"n", "o", "b"}) EXPECT_EQ(hlvJsonGetStr(object, wrong), "") << wrong;
}

TEST(JsonSet, NullKeysAndPointersSetNothing) {
  hlvJson object = hlvJson::object();
  // A flag byte other than 0 or 1 is still written as JSON true, not as the number 2.
  uint8_t flag = 2;
  int32_t number = -5;
  // 2^63 is one above the largest signed 64-bit value, so a signed conversion would show as a
  // negative number in the dump.
  uint64_t big = 1ull << 63;
  const char* text = "t";
  const char* none = nullptr;
  hlvJsonSetBool(object, "flag", &flag);
  hlvJsonSetBool(object, "plain", false);
  hlvJsonSetInt(object, "number", &number);
  hlvJsonSetStr(object, "str", "s");
  hlvJsonSetString(object, "string", std::string("x"));
  hlvJsonSetStrPtr(object, "ptr", &text);
  // A null at either level, the pointer passed or the string it points to, adds no member, not
  // even a JSON null.
  hlvJsonSetStrPtr(object, "nullptr", &none);
  hlvJsonSetStrPtr(object, "nullptr2", nullptr);
  hlvJsonSetUint64(object, "big", big);
  hlvJsonSetUint64(object, "bigPtr", &big);
  hlvJsonSetUint64(object, "none", static_cast<const uint64_t*>(nullptr));
  hlvJsonSetStr(object, nullptr, "s");
  hlvJsonSetInt(object, nullptr, &number);
  hlvJsonSetBool(object, nullptr, true);
  // Comparing the whole dump also proves absence: neither the null pointers nor the three null
  // keys left a member behind.
  EXPECT_EQ(hlvJsonDump(object, -1),
            "{\"big\":9223372036854775808,\"bigPtr\":9223372036854775808,\"flag\":true,\"number\":-5,"
            "\"plain\":false,\"ptr\":\"t\",\"str\":\"s\",\"string\":\"x\"}");
}

TEST(SafeJsonMap, LoadConvertAndReplace) {
  hlvSafeJsonMap map;
  map.loadJson("{\"frames\": 12, \"on\": true, \"ratio\": 2.7, \"big\": 18446744073709551615, \"name\": \"x\"}");
  EXPECT_EQ(map.size(), 5u);
  EXPECT_EQ(map.getInt("frames"), 12);
  EXPECT_EQ(map.getInt("on"), 1);
  EXPECT_EQ(map.getInt("ratio"), 2);
  // In the map a text read as a number, or an absent key, gives 0 without an exception.
  EXPECT_EQ(map.getInt("name"), 0);
  EXPECT_EQ(map.getInt("absent"), 0);
  EXPECT_EQ(map.getString("name"), "x");
  EXPECT_EQ(map.getString("frames"), "");
  map.set("name", "y");
  EXPECT_EQ(map.getString("name"), "y");
  EXPECT_TRUE(map.contains("on"));

  // A failed load empties the map instead of keeping the five earlier entries.
  map.loadJson("not json");
  EXPECT_EQ(map.size(), 0u);
  // Valid JSON whose top level is an array gives no entries.
  map.loadJson("[1,2]");
  EXPECT_EQ(map.size(), 0u);
}
