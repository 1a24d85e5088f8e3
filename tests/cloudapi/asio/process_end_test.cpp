// The process may end while detached threads (the heartbeat, the transfer
// tickle) still make TLS contexts, and each context reads OpenSSL's
// configuration: nothing may unload it while the process ends.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "cloudapi/asio/tls.h"

namespace {
std::atomic<bool> g_endOnUnload{false};
}  // namespace

// Stands in for OpenSSL's own, which it calls: a child process that is
// ending reports an unload with exit code 3.
extern "C" void CONF_modules_unload(int all) {
  if (g_endOnUnload) _exit(3);
  using Unload = void (*)(int);
  static const auto unload = reinterpret_cast<Unload>(dlsym(RTLD_NEXT, "CONF_modules_unload"));
  if (unload) unload(all);
}

TEST(AsioTlsDeathTest, TheProcessEndsWithItsTlsConfigurationStillLoaded) {
  EXPECT_EXIT(
      {
        {
          asio::ssl::context context(asio::ssl::context::tls_client);
          asioConfigureClientContext(context);
        }
        g_endOnUnload = true;
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}
