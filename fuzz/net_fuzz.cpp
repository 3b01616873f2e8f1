// libFuzzer target: every input is one received text for the dispatcher and
// the round-state mapping of a seated client (see tests/net/fuzz_driver.h).
//   cmake --preset fuzz && cmake --build --preset fuzz
//   build/fuzz/fuzz/net_fuzz -runs=1000000 fuzz/corpus
#include <cstddef>
#include <cstdint>

#include "fuzz_driver.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    domino::engine::setLogLevel(domino::engine::LogLevel::Error);
    domino::engine::setLogSink([](domino::engine::LogLevel, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto* table = new domino::net_test::FuzzTable();
    static int fed = 0;
    if (++fed % 1000 == 0) {
        delete table;
        table = new domino::net_test::FuzzTable();
    }
    table->feed(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
