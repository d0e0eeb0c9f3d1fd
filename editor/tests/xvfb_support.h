// A private Xvfb server for tests that drive the real program's window: started on the first
// free display (optionally dumping its screen into a folder), stopped when the record goes; the
// program under test and a reader of the screen dumps.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app_test_support.h"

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
            // No key repeat: a key whose release comes late on a busy machine would type twice.
            if (fbdir.empty())
                execl(binary.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", size.c_str(), "-nolisten",
                      "tcp", "-noreset", "-ardelay", "30000", (char *)nullptr);
            else
                execl(binary.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", size.c_str(), "-fbdir",
                      fbdir.c_str(), "-nolisten", "tcp", "-noreset", "-ardelay", "30000", (char *)nullptr);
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

// Runs the command until it succeeds or the seconds have passed; gives the last run.
inline app_test::RunResult run_until(const std::string &command, int seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        app_test::RunResult r = app_test::run(command, false);
        if (r.status == 0 || std::chrono::steady_clock::now() >= until) return r;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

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

// The real program in its own 1280 x 800 server with a fresh home in dir: started with the given
// arguments and extra environment, found by its window title; keys, clicks and screen dumps.
struct Session {
    std::string dir, fb, env, xdotool, window, out;
    Server server;
    Program program;
    int pause_ms = 150;       // after every xdotool call
    int dump_pause_ms = 300;  // before every screen dump

    // Empty on success, else why the session could not start.
    std::string start(const std::string &folder, const std::vector<std::string> &args,
                      const std::vector<std::pair<std::string, std::string>> &extra_env = {})
    {
        dir = folder;
        xdotool = find_tool("xdotool");
        if (xdotool.empty()) return "xdotool is missing (install xdotool, ./scripts/setup)";
        fb = dir + "/fb";
        mkdir(fb.c_str(), 0755);
        std::string why;
        if (!server.start("1280x800x24", fb, &why)) return why;
        env = "env DISPLAY=" + server.display + " ";
        out = dir + "/out.txt";
        std::vector<std::string> argv_text = {"mirelkan"};
        argv_text.insert(argv_text.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &a : argv_text) argv.push_back(a.data());
        argv.push_back(nullptr);
        program.pid = fork();
        if (program.pid == 0) {
            if (chdir(dir.c_str()) != 0) _exit(126);
            int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) dup2(fd, 1);
            setenv("HOME", dir.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
            setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
            setenv("DISPLAY", server.display.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            unsetenv("EXAMPLE_MODULE_MODE");
            setenv("LSAN_OPTIONS", "detect_leaks=0", 1);  // the X11 and D-Bus libraries' own keepings
            for (const auto &[name, value] : extra_env) setenv(name.c_str(), value.c_str(), 1);
            execv(MIRELKAN_BINARY, argv.data());
            _exit(127);
        }
        if (program.pid < 0) return "fork failed";
        // SDL may replace its first window when the renderer wants other window flags, so the
        // window is taken once the same visible one has been seen three times in a row.
        const std::string title = "MIRELKAN 27-RC2 : Untitled";
        std::string seen;
        int same = 0;
        for (int i = 0; i < 150 && same < 3; ++i) {
            std::string now = find_window();
            if (!now.empty() && now == seen) ++same;
            else same = now.empty() ? 0 : 1;
            seen = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        window = seen;
        if (window.empty()) return "the window titled \"" + title + "\" never appeared\n" + output();
        return "";
    }
    // The program's visible top-level window, empty when there is none yet.
    std::string find_window()
    {
        app_test::RunResult r = app_test::run(
            env + xdotool + " search --onlyvisible --pid " + std::to_string(program.pid) + " --name 'MIRELKAN 27-RC2'",
            false);
        if (r.status != 0 || r.out.empty()) return "";
        return r.out.substr(0, r.out.find('\n'));
    }
    std::string output() const
    {
        std::ifstream f(out, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    void xdo(const std::string &args)
    {
        app_test::RunResult r = app_test::run(env + xdotool + " " + args);
        // A window replaced under the test: found again and the call made once more.
        size_t at = window.empty() ? std::string::npos : args.find(window);
        if (r.status != 0 && at != std::string::npos && r.out.find("BadWindow") != std::string::npos) {
            std::string now = find_window();
            if (!now.empty() && now != window) {
                std::string again = args;
                for (size_t p = again.find(window); p != std::string::npos; p = again.find(window, p + now.size()))
                    again.replace(p, window.size(), now);
                window = now;
                r = app_test::run(env + xdotool + " " + again);
            }
        }
        EXPECT_EQ(r.status, 0) << args << ": " << r.out;
        std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
    }
    void click(int x, int y)
    {
        xdo("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }
    // Copies the current screen into dir/name and gives its path: once two reads 150 ms apart
    // agree (a busy machine may still be drawing), or after 6 s.
    std::string dump(const std::string &name)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(dump_pause_ms));
        std::string copy = dir + "/" + name;
        std::string last = read_screen();
        for (int i = 0; i < 40; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            std::string now = read_screen();
            if (now == last) break;
            last = std::move(now);
        }
        std::ofstream(copy, std::ios::binary) << last;
        return copy;
    }
    // Dumps the screen into dir/name and runs the check that command(path) gives on it, again on
    // a new dump until it passes or the seconds have passed: a stable screen may still be one the
    // busy program has not drawn the last input on. Gives the last run.
    app_test::RunResult check_screen(const std::string &name,
                                     const std::function<std::string(const std::string &)> &command, int seconds = 10)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            app_test::RunResult r = app_test::run(command(dump(name)), false);
            if (r.status == 0 || std::chrono::steady_clock::now() >= until) return r;
        }
    }
    std::string read_screen() const
    {
        std::ifstream f(fb + "/Xvfb_screen0", std::ios::binary | std::ios::ate);
        std::string screen(f ? static_cast<size_t>(f.tellg()) : 0, '\0');
        f.seekg(0);
        f.read(screen.data(), static_cast<std::streamsize>(screen.size()));
        return screen;
    }
    // Copies the screen into dir/name as it is now, without waiting for it to settle (for a view
    // that keeps moving), and gives its path.
    std::string grab(const std::string &name)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(dump_pause_ms));
        std::string copy = dir + "/" + name;
        std::ofstream(copy, std::ios::binary) << read_screen();
        return copy;
    }
    // Waits up to 10 s for a line (the count-th time) in the program's standard output.
    bool wait_for(const std::string &line, int count = 1)
    {
        for (int i = 0; i < 100; ++i) {
            std::string text = output();
            int seen = 0;
            for (size_t at = text.find(line); at != std::string::npos && seen < count; at = text.find(line, at + 1))
                ++seen;
            if (seen >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // The window's size from xdotool; false when it cannot be read.
    bool window_size(int *w, int *h)
    {
        app_test::RunResult g = app_test::run(env + xdotool + " getwindowgeometry --shell " + window, false);
        size_t wat = g.out.find("WIDTH="), hat = g.out.find("HEIGHT=");
        if (wat == std::string::npos || hat == std::string::npos) return false;
        *w = std::stoi(g.out.substr(wat + 6));
        *h = std::stoi(g.out.substr(hat + 7));
        return true;
    }
    // Types QUIT and gives the program's exit status within 15 s (-1 when it did not end).
    int quit()
    {
        xdo("type --delay 20 QUIT");
        xdo("key Return");
        return program.wait(15);
    }
    // Waits up to 15 s for the window title (with xdotool's line feed); gives the last one read.
    std::string wait_title(const std::string &want)
    {
        app_test::RunResult title;
        for (int i = 0; i < 150; ++i) {
            title = app_test::run(env + xdotool + " getwindowname " + window, false);
            if (title.out == want) break;
            if (title.status != 0) {
                std::string now = find_window();
                if (!now.empty()) window = now;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return title.out;
    }
};

}  // namespace xvfb_test
