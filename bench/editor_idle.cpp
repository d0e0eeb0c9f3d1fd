// The idle cost of the desktop program: the real program in a private Xvfb (software
// rendering) with an empty drawing and no input; the counter core_percent is the CPU time it
// used over the measured seconds, as a share of one core.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::string find_tool(const char *name)
{
    const char *path = std::getenv("PATH");
    std::string dirs = std::string(path ? path : "") + ":/usr/bin:/bin";
    size_t start = 0;
    while (start < dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

void stop(pid_t pid)
{
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    int st;
    waitpid(pid, &st, 0);
}

// Clock ticks of user and system time the process has used.
long cpu_ticks(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE *f = std::fopen(path, "r");
    if (!f) return -1;
    char buf[2048];
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    const char *p = std::strrchr(buf, ')');
    if (!p) return -1;
    long utime = 0, stime = 0;
    // Fields after the name: state, then 10 numbers, then utime and stime.
    if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime, &stime) != 2) return -1;
    return utime + stime;
}

// Starts Xvfb on a display it chooses; gives the display name, empty on failure.
std::string start_xvfb(const std::string &binary, pid_t *pid)
{
    int fds[2];
    if (pipe(fds) != 0) return "";
    *pid = fork();
    if (*pid == 0) {
        close(fds[0]);
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        std::string fd = std::to_string(fds[1]);
        execl(binary.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
              (char *)nullptr);
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (*pid > 0 && poll(&p, 1, 15000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    return number.empty() ? "" : ":" + number;
}

void BM_IdleWindow(benchmark::State &state)
{
    std::string xvfb = find_tool("Xvfb");
    if (xvfb.empty()) {
        state.SkipWithError("Xvfb is missing (install xvfb, ./scripts/setup)");
        return;
    }
    char home[] = "/tmp/mirelkan-idle-XXXXXX";
    if (!mkdtemp(home)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    pid_t server = -1;
    std::string display = start_xvfb(xvfb, &server);
    if (display.empty()) {
        stop(server);
        state.SkipWithError("Xvfb did not report a display");
        return;
    }
    const double seconds = 4;
    double percent = 0;
    for (auto _ : state) {
        pid_t program = fork();
        if (program == 0) {
            int null = open("/dev/null", O_RDWR);
            if (null >= 0) dup2(null, 1);
            setenv("HOME", home, 1);
            setenv("XDG_CONFIG_HOME", (std::string(home) + "/config").c_str(), 1);
            setenv("XDG_DATA_HOME", (std::string(home) + "/data").c_str(), 1);
            setenv("DISPLAY", display.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            execl(MIRELKAN_PROGRAM, "mirelkan", (char *)nullptr);
            _exit(127);
        }
        // Start-up and the first frames are not idle time.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        long a = cpu_ticks(program);
        auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        long b = cpu_ticks(program);
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        stop(program);
        if (a < 0 || b < 0) {
            state.SkipWithError("the program did not stay up");
            break;
        }
        percent = 100.0 * (double)(b - a) / (double)sysconf(_SC_CLK_TCK) / wall;
    }
    stop(server);
    std::string rm = std::string("rm -rf '") + home + "'";
    if (std::system(rm.c_str()) != 0) state.SetLabel("the temporary home was not removed");
    state.counters["core_percent"] = percent;
}
BENCHMARK(BM_IdleWindow)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
