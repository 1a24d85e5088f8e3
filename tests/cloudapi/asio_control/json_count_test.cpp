// Counts read from a peer's per-file reports.
#include <gtest/gtest.h>

#include "cloudapi/asio_control/transfer_engine.h"

TEST(AsioJsonCount, OnlyCountsThatFitAreTaken) {
  struct Case {
    const char* json;
    uint64_t expected;
  } cases[] = {
      {R"({})", 0},
      {R"({"n":"12"})", 0},
      {R"({"n":-5})", 0},
      {R"({"n":-1.5})", 0},
      {R"({"n":12.9})", 12},
      {R"({"n":18446744073709551615})", UINT64_MAX},
      {R"({"n":1e300})", 0},                   // no wrapped or saturated count
      {R"({"n":18446744073709551616.0})", 0},  // 2^64
  };
  for (const auto& c : cases) EXPECT_EQ(hlvAsioJsonUnsigned(hlvJsonParse(c.json), "n"), c.expected) << c.json;
}
