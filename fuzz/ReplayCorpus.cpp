// SPDX-License-Identifier: MIT
// Feeds every file of the folders (or the files) named on the command line to the fuzz target,
// in name order, so that the corpus found by fuzzing is checked in every ordinary build.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "FuzzInput.h"

namespace {

// The input being replayed, named when a check or a sanitizer aborts the run.
char CurrentInput[4096];

void NameTheInput(int Signal) {
    const char Prefix[] = "while replaying ";
    [[maybe_unused]] ssize_t Written = write(STDERR_FILENO, Prefix, sizeof Prefix - 1);
    Written = write(STDERR_FILENO, CurrentInput, std::strlen(CurrentInput));
    Written = write(STDERR_FILENO, "\n", 1);
    std::signal(Signal, SIG_DFL);
    std::raise(Signal);
}

std::vector<std::filesystem::path> InputsOf(int argc, char** argv) {
    std::vector<std::filesystem::path> Inputs;
    for (int Index = 1; Index < argc; ++Index) {
        const std::filesystem::path Path(argv[Index]);
        if (std::filesystem::is_directory(Path)) {
            for (const auto& Entry : std::filesystem::directory_iterator(Path)) {
                if (Entry.is_regular_file())
                    Inputs.push_back(Entry.path());
            }
        } else {
            Inputs.push_back(Path);
        }
    }
    std::sort(Inputs.begin(), Inputs.end());
    return Inputs;
}

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGABRT, NameTheInput);
    std::signal(SIGSEGV, NameTheInput);
    std::signal(SIGILL, NameTheInput);
    std::signal(SIGFPE, NameTheInput);
    const std::vector<std::filesystem::path> Inputs = InputsOf(argc, argv);
    // A replay of nothing proves nothing.
    if (Inputs.empty()) {
        std::fprintf(stderr, "no corpus input found\n");
        return 1;
    }
    for (const std::filesystem::path& Input : Inputs) {
        std::ifstream File(Input, std::ios::binary);
        if (!File) {
            std::fprintf(stderr, "cannot read %s\n", Input.c_str());
            return 1;
        }
        const std::vector<char> Bytes{std::istreambuf_iterator<char>(File),
                                      std::istreambuf_iterator<char>()};
        std::snprintf(CurrentInput, sizeof CurrentInput, "%s", Input.c_str());
        // An exact-size copy on the heap, so that a read past the end trips the sanitizer.
        const auto Exact = std::make_unique<std::uint8_t[]>(std::max<std::size_t>(Bytes.size(), 1));
        std::copy(Bytes.begin(), Bytes.end(), Exact.get());
        LLVMFuzzerTestOneInput(Bytes.empty() ? nullptr : Exact.get(), Bytes.size());
    }
    return 0;
}
