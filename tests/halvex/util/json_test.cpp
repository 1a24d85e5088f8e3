#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "halvex/util/json/json.h"

namespace {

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

TEST(JsonDump, IndentAndSortedMembers) {
  hlvJson value = {{"b", 1}, {"a", {{"z", true}}}};
  EXPECT_EQ(hlvJsonDump(value, -1), "{\"a\":{\"z\":true},\"b\":1}");
  EXPECT_EQ(hlvJsonDump(value, 2), "{\n  \"a\": {\n    \"z\": true\n  },\n  \"b\": 1\n}");
  std::map<std::string, hlvJsonBasicValue> members{
      {"s", std::string("x")}, {"i", int64_t(-2)}, {"u", uint64_t(18446744073709551615ull)},
      {"f", true}, {"d", 1.5}};
  EXPECT_EQ(hlvJsonDumpMap(members, -1),
            "{\"d\":1.5,\"f\":true,\"i\":-2,\"s\":\"x\",\"u\":18446744073709551615}");
}

TEST(JsonGet, NumbersConvertAndErrorsAreWorded) {
  hlvJson object = {{"n", 7}, {"b", true}, {"f", 2.9}, {"s", "text"}, {"big", 18446744073709551615ull},
                    {"nil", nullptr}};
  EXPECT_EQ(hlvJsonGetInt(object, "n"), 7);
  EXPECT_EQ(hlvJsonGetUint(object, "b"), 1u);
  EXPECT_EQ(hlvJsonGetInt(object, "f"), 2);
  EXPECT_EQ(hlvJsonGetUint64(object, "big"), 18446744073709551615ull);
  EXPECT_TRUE(hlvJsonGetBool(object, "b"));

  EXPECT_EQ(thrownText([&] { hlvJsonGetUint(object, "gone"); }), "Key not found: gone");
  EXPECT_EQ(thrownText([&] { hlvJsonGetUint64(object, nullptr); }), "Key is NULL");
  EXPECT_NE(thrownText([&] { hlvJsonGetInt(object, "s"); }).find("type must be number, but is string"),
            std::string::npos);
  EXPECT_NE(thrownText([&] { hlvJsonGetBool(object, "n"); }).find("type must be boolean, but is number"),
            std::string::npos);
  EXPECT_EQ(thrownText([&] { hlvJsonGetInt(hlvJson::array(), "n"); }), "Key not found: n");
}

TEST(JsonGet, StringsAreLenientForMissingAndNull) {
  hlvJson object = {{"s", "text"}, {"nil", nullptr}, {"n", 1}};
  EXPECT_EQ(hlvJsonGetStr(object, "s"), "text");
  EXPECT_EQ(hlvJsonGetStr(object, "nil"), "");
  EXPECT_EQ(hlvJsonGetStr(object, "gone"), "");
  EXPECT_EQ(hlvJsonGetStr(object, nullptr), "");
  EXPECT_EQ(hlvJsonGetStr(hlvJson(), "s"), "");
  EXPECT_THROW(hlvJsonGetStr(object, "n"), hlvJson::type_error);
}

TEST(JsonSet, NullKeysAndPointersSetNothing) {
  hlvJson object = hlvJson::object();
  uint8_t flag = 2;
  int32_t number = -5;
  uint64_t big = 1ull << 63;
  const char* text = "t";
  const char* none = nullptr;
  hlvJsonSetBool(object, "flag", &flag);
  hlvJsonSetBool(object, "plain", false);
  hlvJsonSetInt(object, "number", &number);
  hlvJsonSetStr(object, "str", "s");
  hlvJsonSetString(object, "string", std::string("x"));
  hlvJsonSetStrPtr(object, "ptr", &text);
  hlvJsonSetStrPtr(object, "nullptr", &none);
  hlvJsonSetStrPtr(object, "nullptr2", nullptr);
  hlvJsonSetUint64(object, "big", big);
  hlvJsonSetUint64(object, "bigPtr", &big);
  hlvJsonSetUint64(object, "none", static_cast<const uint64_t*>(nullptr));
  hlvJsonSetStr(object, nullptr, "s");
  hlvJsonSetInt(object, nullptr, &number);
  hlvJsonSetBool(object, nullptr, true);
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
  EXPECT_EQ(map.getInt("name"), 0);
  EXPECT_EQ(map.getInt("absent"), 0);
  EXPECT_EQ(map.getString("name"), "x");
  EXPECT_EQ(map.getString("frames"), "");
  map.set("name", "y");
  EXPECT_EQ(map.getString("name"), "y");
  EXPECT_TRUE(map.contains("on"));

  map.loadJson("not json");
  EXPECT_EQ(map.size(), 0u);
  map.loadJson("[1,2]");
  EXPECT_EQ(map.size(), 0u);
}
