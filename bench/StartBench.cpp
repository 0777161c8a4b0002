// SPDX-License-Identifier: MIT
// The card table's start against a bare window's: from the program's start to its window's
// first paint on the X server, and the program's resident memory once the window shows. Both
// programs run in turn on a private X server, which this bench keeps a connection to: the
// server then never resets between two programs, which would add about a second to each start.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using TClock = std::chrono::steady_clock;

// How long a window may take to show before the run counts as failed, and how long it is left
// up after its first paint before its memory is read: what it does just after (the icon, the
// first blink of the text cursor) is then counted too.
constexpr auto ShowTimeout = std::chrono::seconds(10);
constexpr auto SettleTime = std::chrono::milliseconds(300);

struct TSamples {
    std::vector<double> FirstPaintMs;
    std::vector<double> ResidentMiB;
};
std::map<std::string, TSamples> Samples;

// A child process that dies with the bench.
pid_t Spawn(const std::vector<std::string>& Command, const std::vector<std::string>& Environment,
            int KeepOpen = -1) {
    std::vector<char*> Arguments;
    for (const std::string& Each : Command) {
        Arguments.push_back(const_cast<char*>(Each.c_str()));
    }
    Arguments.push_back(nullptr);
    std::vector<char*> Variables;
    for (const std::string& Each : Environment) {
        Variables.push_back(const_cast<char*>(Each.c_str()));
    }
    Variables.push_back(nullptr);
    const pid_t Child = fork();
    if (Child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int Null = open("/dev/null", O_RDWR);
        dup2(Null, STDIN_FILENO);
        dup2(Null, STDOUT_FILENO);
        dup2(Null, STDERR_FILENO);
        for (int Descriptor = 3; Descriptor < 1024; ++Descriptor) {
            if (Descriptor != KeepOpen) {
                close(Descriptor);
            }
        }
        execvpe(Arguments[0], Arguments.data(), Variables.data());
        _exit(127);
    }
    return Child;
}

void Stop(pid_t Child) {
    kill(Child, SIGTERM);
    int Status = 0;
    waitpid(Child, &Status, 0);
}

std::vector<std::string> OwnEnvironment() {
    std::vector<std::string> Environment;
    for (char** Each = environ; *Each != nullptr; ++Each) {
        Environment.emplace_back(*Each);
    }
    return Environment;
}

// The environment of a desktop session on the private server, on X whatever the caller's is.
std::vector<std::string> SessionEnvironment(const std::string& Display) {
    std::vector<std::string> Environment;
    for (char** Each = environ; *Each != nullptr; ++Each) {
        const std::string Variable = *Each;
        const std::string Name = Variable.substr(0, Variable.find('='));
        if (Name != "DISPLAY" && Name != "WAYLAND_DISPLAY" && Name != "QT_QPA_PLATFORM" &&
            Name != "QT_SCALE_FACTOR") {
            Environment.push_back(Variable);
        }
    }
    Environment.push_back("DISPLAY=" + Display);
    Environment.push_back("QT_QPA_PLATFORM=xcb");
    return Environment;
}

// Xvfb on a free display, watched for windows being made, mapped and drawn.
class TServer {
public:
    TServer() {
        int Pipe[2];
        if (pipe(Pipe) != 0) {
            return;
        }
        FServer = Spawn({"Xvfb", "-displayfd", std::to_string(Pipe[1]), "-screen", "0",
                         "1280x800x24", "-nolisten", "tcp", "-noreset"},
                        OwnEnvironment(), Pipe[1]);
        close(Pipe[1]);
        std::string Number;
        pollfd Ready{Pipe[0], POLLIN, 0};
        char Digit = 0;
        while (poll(&Ready, 1, 10000) == 1 && read(Pipe[0], &Digit, 1) == 1 && Digit != '\n') {
            Number += Digit;
        }
        close(Pipe[0]);
        if (Number.empty()) {
            return;
        }
        FDisplay = ":" + Number;
        FConnection = xcb_connect(FDisplay.c_str(), nullptr);
        if (xcb_connection_has_error(FConnection) != 0) {
            return;
        }
        const xcb_query_extension_reply_t* Damage =
            xcb_get_extension_data(FConnection, &xcb_damage_id);
        if (Damage == nullptr || !Damage->present) {
            return;
        }
        FDamageEvent = Damage->first_event + XCB_DAMAGE_NOTIFY;
        std::free(xcb_damage_query_version_reply(
            FConnection, xcb_damage_query_version(FConnection, 1, 1), nullptr));
        FRoot = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data->root;
        const std::uint32_t Mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(FConnection, FRoot, XCB_CW_EVENT_MASK, &Mask);
        xcb_flush(FConnection);
        FReady = true;
    }
    ~TServer() {
        if (FConnection != nullptr) {
            xcb_disconnect(FConnection);
        }
        if (FServer > 0) {
            Stop(FServer);
        }
    }
    bool Ready() const { return FReady; }
    const std::string& Display() const { return FDisplay; }

    // Waits for the first paint of the first window a new program maps: the first damage
    // the server reports on it. Every window made is watched from its making, before its map.
    std::optional<TClock::time_point> FirstPaint(TClock::time_point Deadline) {
        xcb_window_t Mapped = XCB_NONE;
        while (TClock::now() < Deadline) {
            xcb_generic_event_t* Event = xcb_poll_for_event(FConnection);
            if (Event == nullptr) {
                if (xcb_connection_has_error(FConnection) != 0) {
                    return std::nullopt;
                }
                pollfd Ready{xcb_get_file_descriptor(FConnection), POLLIN, 0};
                poll(&Ready, 1, 5);
                continue;
            }
            const auto Now = TClock::now();
            const int Type = Event->response_type & 0x7F;
            std::optional<TClock::time_point> Painted;
            if (Type == XCB_CREATE_NOTIFY) {
                const auto* Created = reinterpret_cast<xcb_create_notify_event_t*>(Event);
                xcb_damage_create(FConnection, xcb_generate_id(FConnection), Created->window,
                                  XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
                xcb_flush(FConnection);
            } else if (Type == XCB_MAP_NOTIFY && Mapped == XCB_NONE) {
                Mapped = reinterpret_cast<xcb_map_notify_event_t*>(Event)->window;
            } else if (Type == FDamageEvent && Mapped != XCB_NONE &&
                       reinterpret_cast<xcb_damage_notify_event_t*>(Event)->drawable == Mapped) {
                Painted = Now;
            }
            std::free(Event);
            if (Painted) {
                return Painted;
            }
        }
        return std::nullopt;
    }

    // Events of a program now gone.
    void Forget() {
        Sync();
        while (xcb_generic_event_t* Event = xcb_poll_for_event(FConnection)) {
            std::free(Event);
        }
    }

private:
    // A round trip: every event the server sent before it is in.
    void Sync() {
        std::free(
            xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr));
    }

    pid_t FServer = -1;
    std::string FDisplay;
    xcb_connection_t* FConnection = nullptr;
    xcb_window_t FRoot = XCB_NONE;
    int FDamageEvent = -1;
    bool FReady = false;
};

std::unique_ptr<TServer> Server;

// The largest resident memory the process has had, in MiB.
double PeakResidentMiB(pid_t Process) {
    std::ifstream Status("/proc/" + std::to_string(Process) + "/status");
    std::string Line;
    while (std::getline(Status, Line)) {
        if (Line.rfind("VmHWM:", 0) == 0) {
            return std::strtod(Line.c_str() + 6, nullptr) / 1024.0;
        }
    }
    return 0;
}

void StartProgram(benchmark::State& State, const std::string& Way, const std::string& Program) {
    const std::vector<std::string> Environment = SessionEnvironment(Server->Display());
    for (auto _ : State) {
        const auto Started = TClock::now();
        const pid_t Child = Spawn({Program}, Environment);
        const std::optional<TClock::time_point> Painted = Server->FirstPaint(Started + ShowTimeout);
        if (!Painted) {
            Stop(Child);
            State.SkipWithError("the window was not painted in time");
            break;
        }
        std::this_thread::sleep_for(SettleTime);
        const double Resident = PeakResidentMiB(Child);
        Stop(Child);
        Server->Forget();
        const double Seconds = std::chrono::duration<double>(*Painted - Started).count();
        State.SetIterationTime(Seconds);
        Samples[Way].FirstPaintMs.push_back(Seconds * 1e3);
        Samples[Way].ResidentMiB.push_back(Resident);
        State.counters["peak_resident_MiB"] = Resident;
    }
}

double Median(std::vector<double> Values) {
    if (Values.empty()) {
        return 0;
    }
    std::sort(Values.begin(), Values.end());
    const std::size_t Middle = Values.size() / 2;
    return Values.size() % 2 == 1 ? Values[Middle] : (Values[Middle - 1] + Values[Middle]) / 2;
}

void PrintRatios() {
    const TSamples& Ours = Samples["card_table"];
    const TSamples& Bare = Samples["bare_window"];
    std::printf("\nStart-up, the card table against a bare window of the same place and size "
                "(medians of %zu and %zu starts, taken in turn)\n",
                Ours.FirstPaintMs.size(), Bare.FirstPaintMs.size());
    std::printf("%-24s %16s %16s %8s\n", "", "card table", "bare window", "ratio");
    const auto Row = [](const char* What, double Mine, double Theirs) {
        const double Ratio = Theirs > 0 ? Mine / Theirs : 0;
        std::printf("%-24s %16.1f %16.1f %8.2f  (at most 1.5: %s)\n", What, Mine, Theirs, Ratio,
                    Ratio > 0 && Ratio <= 1.5 ? "met" : "missed");
    };
    Row("first paint (ms)", Median(Ours.FirstPaintMs), Median(Bare.FirstPaintMs));
    Row("peak resident (MiB)", Median(Ours.ResidentMiB), Median(Bare.ResidentMiB));
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Server = std::make_unique<TServer>();
    if (!Server->Ready()) {
        std::fprintf(stderr, "the start-up bench needs Xvfb with its damage extension\n");
        return 1;
    }
    for (const auto& [Way, Program] :
         {std::pair<std::string, std::string>{"card_table", CARDTABLE_PROGRAM},
          {"bare_window", CARDTABLE_BARE_WINDOW}}) {
        benchmark::RegisterBenchmark(("start/" + Way).c_str(), StartProgram, Way, Program)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatios();
    Server.reset();
    return 0;
}
