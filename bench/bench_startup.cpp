// The editor's start, from exec to its first paint on a real X server (Xvfb),
// against a minimal Qt Widgets window (startup_reference) started in turns in
// the same run, so that the machine's slow and fast phases weigh on both alike.
//
// The first paint is seen on the screen: both windows open centred, over a
// black root window, and the point watched lies in their tables; the window's
// first frame turns it from black to the table's colour at once.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kWarmTurns = 2;
constexpr int kTurns = 15;
// In both windows' tables, the windows being 754 x 633 and centred.
constexpr int kWatchX = kScreenWidth / 2;
constexpr int kWatchY = (kScreenHeight - 633) / 2 + 500;

std::string g_folder;
pid_t g_server = 0;
std::string g_display;

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "bench_startup: %s\n", why.c_str());
    std::exit(1);
}

pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            int outFd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = g_folder + "/output.log";
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (outFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outFd, 3);
    }
    std::vector<char*> argv;
    for (const std::string& a : arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : environment) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
        fail("cannot start " + arguments[0]);
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Ends the process; gives the processor time it used, in milliseconds.
double stopProcess(pid_t pid) {
    kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// A server of our own: -displayfd lets it choose a free display.
void startServer() {
    char folder[] = "/tmp/bench_startup.XXXXXX";
    if (!mkdtemp(folder)) {
        fail("cannot make a folder");
    }
    g_folder = folder;
    int fds[2];
    if (pipe(fds) != 0) {
        fail("cannot make a pipe");
    }
    g_server = spawn({"Xvfb", "-displayfd", "3", "-screen", "0",
                      std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24",
                      "-dpi", "96", "-nolisten", "tcp", "-br", "-noreset"},
                     {"PATH=/usr/bin:/bin"}, fds[1]);
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        fail("Xvfb did not start (is it installed? see scripts/deps)");
    }
    g_display = ":" + number;
}

void stopServer() {
    if (g_server) {
        stopProcess(g_server);
    }
    if (!g_folder.empty()) {
        std::system(("rm -rf '" + g_folder + "'").c_str());
    }
}

class Screen {
public:
    Screen() : m_display(XOpenDisplay(g_display.c_str())) {
        if (!m_display) {
            fail("cannot open display " + g_display);
        }
    }
    ~Screen() { XCloseDisplay(m_display); }

    bool watchedPointIsBlack() {
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), kWatchX, kWatchY, 1, 1,
                                  AllPlanes, ZPixmap);
        if (!image) {
            fail("cannot read the screen");
        }
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return (pixel & 0xFFFFFF) == 0;
    }

private:
    Display* m_display;
};

struct Start {
    double firstPaintMs;  // from the exec of the program to its first frame on the screen
    double cpuMs;         // the processor time it took, idle time after the frame included
};

Start timeToFirstPaint(Screen& screen, const std::string& program) {
    while (!screen.watchedPointIsBlack()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::vector<std::string> environment = {
        "PATH=/usr/bin:/bin",
        "DISPLAY=" + g_display,
        "QT_QPA_PLATFORM=xcb",
        "HOME=" + g_folder,
        "XDG_RUNTIME_DIR=" + g_folder + "/run",
        "LANG=C.UTF-8",
    };
    const Clock::time_point start = Clock::now();
    const pid_t pid = spawn({program}, environment);
    double ms = -1;
    while (Clock::now() - start < std::chrono::seconds(20)) {
        if (!screen.watchedPointIsBlack()) {
            ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            fail(program + " ended before it painted; see its output in " + g_folder);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double cpu = stopProcess(pid);
    if (ms < 0) {
        fail(program + " painted nothing in 20 s");
    }
    return {ms, cpu};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_StartToFirstPaint(benchmark::State& state) {
    startServer();
    mkdir((g_folder + "/run").c_str(), 0700);
    std::vector<double> editor, reference, ratios, editorCpu, referenceCpu;
    {
        Screen screen;
        for (auto _ : state) {
            for (int turn = 0; turn < kWarmTurns + kTurns; ++turn) {
                const Start e = timeToFirstPaint(screen, BREVANTO_PATH);
                const Start r = timeToFirstPaint(screen, REFERENCE_PATH);
                if (turn >= kWarmTurns) {
                    editor.push_back(e.firstPaintMs);
                    reference.push_back(r.firstPaintMs);
                    ratios.push_back(e.firstPaintMs / r.firstPaintMs);
                    editorCpu.push_back(e.cpuMs);
                    referenceCpu.push_back(r.cpuMs);
                }
            }
            state.SetIterationTime(median(editor) / 1000);
        }
    }
    stopServer();
    state.counters["editor_ms"] = median(editor);
    state.counters["reference_ms"] = median(reference);
    state.counters["editor_per_reference"] = median(ratios);
    state.counters["editor_cpu_ms"] = median(editorCpu);
    state.counters["reference_cpu_ms"] = median(referenceCpu);
}
BENCHMARK(BM_StartToFirstPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
