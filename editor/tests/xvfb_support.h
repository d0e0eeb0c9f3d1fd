// A private Xvfb server for tests that drive the real program's window: started on the first
// free display (optionally dumping its screen into a folder), stopped when the record goes; the
// program under test and a reader of the screen dumps.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace xvfb_test {

// The tool's path on PATH (or /usr/bin), empty when missing.
inline std::string find_tool(const char *name)
{
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    dirs += ":/usr/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

struct Server {
    pid_t pid = -1;
    std::string display;

    // Starts Xvfb with one screen of the given size; fbdir, when not empty, receives the
    // screen as an XWD file (Xvfb_screen0).
    bool start(const std::string &size, const std::string &fbdir, std::string *why)
    {
        std::string binary = find_tool("Xvfb");
        if (binary.empty()) {
            *why = "Xvfb is missing (install xvfb, ./scripts/setup)";
            return false;
        }
        int fds[2];
        if (pipe(fds) != 0) {
            *why = "pipe failed";
            return false;
        }
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            std::string fd = std::to_string(fds[1]);
            if (fbdir.empty())
                execl(binary.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", size.c_str(), "-nolisten",
                      "tcp", "-noreset", (char *)nullptr);
            else
                execl(binary.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", size.c_str(), "-fbdir",
                      fbdir.c_str(), "-nolisten", "tcp", "-noreset", (char *)nullptr);
            _exit(127);
        }
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            *why = "fork failed";
            return false;
        }
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 15000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            *why = "Xvfb did not report a display";
            return false;
        }
        display = ":" + number;
        return true;
    }
    ~Server()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
    }
};

// Reads an XWD screen dump of Xvfb (TrueColor, 24 or 32 bits per pixel) into a PIL image.
inline const char *const kXwdReader = R"PY(
import struct
from PIL import Image
def read_xwd(path):
    data = open(path, 'rb').read()
    f = struct.unpack('>25I', data[:100])
    hsize, w, h, order, bpl, ncolors = f[0], f[4], f[5], f[7], f[12], f[19]
    off = hsize + ncolors * 12
    raw = data[off:off + bpl * h]
    return Image.frombuffer('RGB', (w, h), raw, 'raw', 'BGRX' if order == 0 else 'XRGB', bpl, 1)
)PY";

// The program under test, started by the test with fork; killed when the record goes.
struct Program {
    pid_t pid = -1;
    ~Program()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            int st;
            waitpid(pid, &st, 0);
        }
    }
    // The exit status within the time, or -1.
    int wait(int seconds)
    {
        for (int i = 0; i < seconds * 10; ++i) {
            int st = 0;
            if (waitpid(pid, &st, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return -1;
    }
};

}  // namespace xvfb_test
