// Start-up: lxclient from exec to its login window drawn (LX_STARTUP_PROBE=1 makes it print a
// line once the window has been painted), against a bare Qt Widgets program showing a dialog
// with the same widgets. Both run on the offscreen platform with a private configuration;
// rounds are interleaved and the goal is the median ratio.

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "bench: %s\n", what.c_str());
    std::exit(2);
}

// Milliseconds from spawning the program until it prints its first line (its "drawn" line).
double timeToFirstLine(const std::string& program, const std::vector<std::string>& extraEnvironment) {
    std::vector<std::string> environment = extraEnvironment;
    for (char** entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};

    int fds[2];
    if (pipe(fds) != 0) fail("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    const auto start = Clock::now();
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) fail("cannot start " + program);
    char buffer[256];
    const ssize_t got = read(fds[0], buffer, sizeof buffer); // the first line arrives in one piece
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got <= 0) fail(program + " printed nothing (is the offscreen platform available?)");
    return ms;
}

void BM_StartUp(benchmark::State& state) {
    const std::vector<std::string> probe = {"LX_STARTUP_PROBE=1"};
    // One start of each first, so both find their libraries in the page cache.
    timeToFirstLine(LXCLIENT_PROGRAM, probe);
    timeToFirstLine(LXBENCH_STARTUP_ANCHOR, {});
    for (auto _ : state)
        lxbench::measureGoal(
            "start-up", lxbench::kRounds, [&] { return timeToFirstLine(LXCLIENT_PROGRAM, probe); },
            [] { return timeToFirstLine(LXBENCH_STARTUP_ANCHOR, {}); }, 1.5, "ms");
    lxbench::reportInfo("start-up: exec to the login window drawn (offscreen); the anchor is a bare Qt "
                        "Widgets program showing a dialog with the same widgets");
}
BENCHMARK(BM_StartUp)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    lxbench::Environment environment; // private LX_CONFIG_DIR and TMPDIR, inherited by the programs
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("LX_KEYRING", "0", 1); // the desktop's keyring is not part of the figure
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return lxbench::printGoals() > 0 ? 1 : 0;
}
