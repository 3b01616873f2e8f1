# Every dependency is a Debian package (scripts/setup.sh installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(Boost 1.81 REQUIRED CONFIG)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)

# RapidJSON's tokenizer reads received messages (headers only).
pkg_check_modules(RAPIDJSON REQUIRED IMPORTED_TARGET RapidJSON)

# dominod allocates from jemalloc when it is there: glibc's allocator spent
# a quarter of its time under load in malloc and free, and its arenas kept
# what the frames of running moves freed. Not under the sanitizers, which
# bring their own allocator.
if(NOT DOMINO_SANITIZE AND NOT DOMINO_TSAN)
  pkg_check_modules(JEMALLOC IMPORTED_TARGET jemalloc)
endif()

# stb ships as headers with a pkg-config file pointing at /usr/include/stb.
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)

if(DOMINO_WINDOW)
  pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2 SDL2_mixer SDL2_ttf)
  find_package(OpenGL REQUIRED)
endif()

if(DOMINO_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(DOMINO_BENCH)
  find_package(benchmark REQUIRED)
endif()
