#pragma once
// The process under load: dominod or the Node relay, started by the load
// generator on ports the system picks, and what /proc says of it.
#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace dominod::load {

class Child {
  public:
    pid_t pid = -1;
    int httpPort = 0;  // dominod's web API; 0 for the relay
    int wsPort = 0;
    std::filesystem::path log;  // what it writes on stderr

    ~Child();
    bool exited();
    // SIGTERM, then SIGKILL when it has not gone within 10 s.
    void stop();
};

// A fresh data folder, then dominod with every limit a load of `tables`
// tables needs, set through its options, and `extra` after them; under
// `taskset -c cpus` when given.
std::unique_ptr<Child> startDominod(const std::string& program, const std::filesystem::path& data,
                                    int threads, int tables, const std::string& cpus,
                                    const std::vector<std::string>& extra = {});
std::unique_ptr<Child> startRelay(const std::string& node, const std::string& script,
                                  const std::string& cpus);

// Raises this process's open-files limit (and so its children's) towards
// `wanted`, the hard limit too when allowed; returns the limit now in force.
rlim_t raiseFileLimit(rlim_t wanted);

// User plus system time of a process, in seconds.
double cpuSeconds(pid_t pid);
// Its resident memory in KiB.
long rssKiB(pid_t pid);

}  // namespace dominod::load
