// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);

namespace Fuzz {

// The fuzzer's bytes read from the front; past the end every read gives zeros, so any input,
// even an empty one, decodes to a complete case.
class TInput {
public:
    TInput(const std::uint8_t* Data, std::size_t Size) : FData(Data), FSize(Size) {}

    std::uint8_t Byte() { return FIndex < FSize ? FData[FIndex++] : 0; }

    template <typename T> T Bits() {
        std::array<unsigned char, sizeof(T)> Raw{};
        for (std::size_t Part = 0; Part < Raw.size(); ++Part)
            Raw[Part] = Byte();
        T Value;
        std::memcpy(&Value, Raw.data(), sizeof(T));
        return Value;
    }

    // A long double from its ten significant bytes; the padding stays zero.
    long double Extended() {
        unsigned char Raw[sizeof(long double)] = {};
        for (std::size_t Part = 0; Part < 10 && Part < sizeof Raw; ++Part)
            Raw[Part] = Byte();
        long double Value;
        std::memcpy(&Value, Raw, sizeof Value);
        return Value;
    }

    const std::uint8_t* Rest() const { return FData + FIndex; }
    std::size_t RestSize() const { return FSize - FIndex; }

private:
    const std::uint8_t* FData;
    std::size_t FSize;
    std::size_t FIndex = 0;
};

// A broken promise: says which, then aborts so that the fuzzer keeps the input.
inline void Require(bool Holds, const char* What) {
    if (!Holds) {
        std::fprintf(stderr, "fuzz check failed: %s\n", What);
        std::abort();
    }
}

} // namespace Fuzz
