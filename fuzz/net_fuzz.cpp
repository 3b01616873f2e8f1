// libFuzzer target: every input is one received text for the dispatcher and
// the round-state mapping of a seated client (see tests/net/fuzz_driver.h).
//   cmake --preset fuzz && cmake --build --preset fuzz
//   mkdir -p /tmp/net-corpus
//   DOMINO_FUZZ_SEEDS=/tmp/net-corpus build/fuzz/fuzz/net_fuzz -runs=1000000 /tmp/net-corpus
// DOMINO_FUZZ_SEEDS names a folder that receives the real messages the
// mutations start from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz_driver.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    domino::engine::setLogLevel(domino::engine::LogLevel::Error);
    domino::engine::setLogSink([](domino::engine::LogLevel, std::string_view) {});
    if (const char* dir = std::getenv("DOMINO_FUZZ_SEEDS")) {
        int n = 0;
        for (const auto& seed : domino::net_test::seedMessages())
            std::ofstream(std::string(dir) + "/seed" + std::to_string(n++)) << seed;
    }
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
