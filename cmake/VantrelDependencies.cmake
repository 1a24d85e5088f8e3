# Every library the build uses comes from Debian's packages (scripts/setup.sh).
find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(utf8cpp REQUIRED)
find_package(ZLIB REQUIRED)
find_package(BZip2 REQUIRED)
find_package(CURL REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
pkg_check_modules(NGTCP2 REQUIRED IMPORTED_TARGET libngtcp2 libngtcp2_crypto_gnutls gnutls)
pkg_check_modules(LDAP REQUIRED IMPORTED_TARGET ldap)

# asio and FreeImage ship neither a CMake nor a pkg-config file.
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(vantrel_asio INTERFACE)
target_include_directories(vantrel_asio INTERFACE ${ASIO_INCLUDE_DIR})
target_compile_definitions(vantrel_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)

find_path(FREEIMAGE_INCLUDE_DIR FreeImage.h REQUIRED)
find_library(FREEIMAGE_LIBRARY NAMES freeimage REQUIRED)
add_library(vantrel_freeimage INTERFACE)
target_include_directories(vantrel_freeimage INTERFACE ${FREEIMAGE_INCLUDE_DIR})
target_link_libraries(vantrel_freeimage INTERFACE ${FREEIMAGE_LIBRARY})

# Qt 5 for the interface toolkit and the client only.
find_package(Qt5 5.15 REQUIRED COMPONENTS Widgets Multimedia Concurrent)

# The tests' helpers, which the test farm uses too, are on GoogleTest.
if(VANTREL_TESTS OR VANTREL_BENCH OR VANTREL_TESTFARM)
  find_package(GTest REQUIRED)
endif()
if(VANTREL_TESTS)
  find_package(Qt5 5.15 REQUIRED COMPONENTS Test)
  # The tests' notification area on Xvfb speaks the X protocol itself.
  find_package(X11 REQUIRED)
endif()
if(VANTREL_BENCH)
  find_package(benchmark REQUIRED)
endif()
