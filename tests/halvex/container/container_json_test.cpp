// The JSON container, the container JSON form and hash-table lookup.

#include "container_fixture.h"
#include "halvex/core/hash.h"

namespace {

// Checks the container that carries a JSON text, the filling of a laid-out container from a JSON
// object, and the lookup of containers in a hash table by one of their texts. The fields here and
// kJobLayout describe a test job, and buildJob hands hlvContainerFromJson a fresh one, whose
// values are then matched by field name and converted by declared type. Slot 7 has no name, so the
// layout also covers an unnamed field.
static const HLV_CONTAINER_FIELD kJobFields[] = {
    {HLV_OID(HLV_TYPE_STRING, 0), "QID", 16},      {HLV_OID(HLV_TYPE_UINT32, 1), "Flags", 0},
    {HLV_OID(HLV_TYPE_INT32, 2), "Priority", 0},   {HLV_OID(HLV_TYPE_UINT64, 3), "Size", 0},
    {HLV_OID(HLV_TYPE_DOUBLE, 4), "Progress", 0},  {HLV_OID(HLV_TYPE_BINARY, 5), "Blob", 0},
    {HLV_OID(HLV_TYPE_STRING, 6), "Note", 0},      {HLV_OID(HLV_TYPE_UINT32, 7), nullptr, 0},
};
static const HLV_CONTAINER_LAYOUT kJobLayout = {"TEST_JOB", 8, kJobFields, std::size(kJobFields)};
HLV_CONTAINER* buildJob() { return hlvContainerCreateLayout(&kJobLayout); }

TEST(ContainerJson, JsonContainerCarriesTheText) {
  ContainerPtr c(hlvContainerJsonCreate("{\"a\":1}"));
  ASSERT_TRUE(c);
  EXPECT_STREQ(hlvContainerName(c.get()), "HLV_CONTAINER_JSON");
  EXPECT_STREQ(hlvContainerJsonGet(c.get()), "{\"a\":1}");
  EXPECT_STREQ(hlvContainerInternalGetStr(c.get(), 0x70000), "{\"a\":1}");
  // The name lookup takes a builder, not a container, and a null text still builds one that has
  // the layout.
  EXPECT_STREQ(hlvContainerLayoutOidName(0x70000, [] { return hlvContainerJsonCreate(nullptr); }), "JsonString");
  EXPECT_EQ(hlvContainerJsonGet(nullptr), nullptr);
}

TEST(ContainerJson, FromJsonFillsNamedObjectsByType) {
  // The two true masks combine to 0x1 | 0x4 = 0x5 and the false one adds nothing. Size is the
  // largest 64-bit value, which a double would round up to 2^64. Unknown matches no field and does
  // not make the load fail.
  const char* text = R"({"__numitems__": 8, "QID": "q-1", "Flags": {"0x1": true, "4": true, "0x2": false},
                         "Priority": -3, "Size": 18446744073709551615, "Progress": 0.5,
                         "Blob": "aGk=", "Note": null, "Unknown": 1})";
  ContainerPtr c(hlvContainerFromJson(text, buildJob));
  ASSERT_TRUE(c);
  EXPECT_STREQ(hlvContainerName(c.get()), "TEST_JOB");
  EXPECT_STREQ(hlvContainerInternalGetStr(c.get(), 0x70000), "q-1");
  EXPECT_EQ(hlvContainerInternalGetUint(c.get(), 0x10001), 0x5u);
  EXPECT_EQ(static_cast<int32_t>(hlvContainerInternalGetUint(c.get(), 0x00002)), -3);
  EXPECT_EQ(hlvContainerGetUint64(c.get(), 0xA0003), UINT64_MAX);
  EXPECT_EQ(hlvContainerGetDouble(c.get(), 0x80004), 0.5);
  size_t length = 0;
  const void* blob = hlvContainerBinaryGet(c.get(), 0x60005, &length);
  EXPECT_EQ(std::string(static_cast<const char*>(blob), length), "hi");
  // A JSON null leaves the object unset; it does not become an empty text.
  EXPECT_FALSE(hlvContainerIsSet(c.get(), 0x70006));

  // Flags may also come as a plain number in place of an object of masks.
  ContainerPtr numeric(hlvContainerFromJson(R"({"__numitems__":1,"Flags":6})", buildJob));
  ASSERT_TRUE(numeric);
  EXPECT_EQ(hlvContainerInternalGetUint(numeric.get(), 0x10001), 6u);

  // Fractions are cut toward zero when the whole part fits.
  ContainerPtr fractions(
      hlvContainerFromJson(R"({"__numitems__":1,"Priority":-3.7,"Flags":-0.5,"Size":1e19})", buildJob));
  ASSERT_TRUE(fractions);
  EXPECT_EQ(static_cast<int32_t>(hlvContainerInternalGetUint(fractions.get(), 0x00002)), -3);
  // -0.5 cuts to 0, which an unsigned object can hold; -1.5 would cut to -1 and is refused in the
  // next test.
  EXPECT_EQ(hlvContainerInternalGetUint(fractions.get(), 0x10001), 0u);
  // 1e19 is above the signed 64-bit maximum of about 9.22e18 but still below 2^64.
  EXPECT_EQ(hlvContainerGetUint64(fractions.get(), 0xA0003), 10000000000000000000ull);
}

TEST(ContainerJson, FromJsonRefusesOtherTexts) {
  // Several numbers sit one past a bound: 2147483648 follows INT32_MAX, 4294967296 follows
  // UINT32_MAX, and 18446744073709551616.0 is 2^64.
  const char* refused[] = {
      "not json",
      "[1,2]",
      R"({"QID": "q-1"})",                       // not the container form
      R"({"__numitems__":1,"QID": 5})",          // a number for a text
      R"({"__numitems__":1,"Flags":{"x":true}})",  // a key that is no mask
      R"({"__numitems__":1,"Flags":{"1":"yes"}})",
      R"({"__numitems__":1,"Blob":"***"})",      // not Base64
      // Numbers outside the object's type are refused, never cut or wrapped.
      R"({"__numitems__":1,"Priority":1e300})",
      R"({"__numitems__":1,"Priority":2147483648})",
      R"({"__numitems__":1,"Flags":-1.5})",
      R"({"__numitems__":1,"Flags":-1})",
      R"({"__numitems__":1,"Flags":4294967296})",
      R"({"__numitems__":1,"Size":-1})",
      R"({"__numitems__":1,"Size":18446744073709551616.0})",
  };
  for (const char* text : refused) EXPECT_EQ(hlvContainerFromJson(text, buildJob), nullptr) << text;
  EXPECT_EQ(hlvContainerFromJson(nullptr, buildJob), nullptr);
}

// Calls any two items equal, so this callback cannot be what tells one job from another.
int matchAny(const void*, const void*) { return 1; }
void freeItem(void* item) { hlvContainerFree(static_cast<HLV_CONTAINER*>(item)); }

TEST(ContainerJson, HashFindStrIgnoresCase) {
  HLV_HASH* table = hlvHashCreate("jobs", 8, nullptr, matchAny, freeItem);
  for (const char* qid : {"Q-1", "q-2", "Q-3"}) {
    HLV_CONTAINER* job = buildJob();
    hlvContainerSet(job, 0x70000, qid);
    // The table takes the job over and releases it through freeItem when it is destroyed, so found
    // below is not freed by hand.
    hlvHashInsert(table, qid, job);
  }
  HLV_CONTAINER* found = hlvContainerHashFindStr(table, 0x70000, "Q-2");
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(hlvContainerInternalGetStr(found, 0x70000), "q-2");
  EXPECT_EQ(hlvContainerHashFindStr(table, 0x70000, "q-4"), nullptr);
  EXPECT_EQ(hlvContainerHashFindStr(nullptr, 0x70000, "q-1"), nullptr);
  hlvHashDestroy(table);
}

}  // namespace
