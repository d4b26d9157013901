// The 26 fact words of a database record (component, group or attribute) that the test
// builder's candidate lists and the wizard test: 2 not established, 1 the fact holds, 3 in an
// info record that no reader filled.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int kDteCommandFlagWords = 26;
inline constexpr std::uint32_t kDteFactHolds = 1;
inline constexpr std::uint32_t kDteFactNotEstablished = 2;
inline constexpr std::uint32_t kDteFactNotRead = 3;

struct DteCommandFlags {
    std::array<std::uint32_t, kDteCommandFlagWords> words;
    DteCommandFlags() { words.fill(kDteFactNotEstablished); }
    explicit DteCommandFlags(std::uint32_t every) { words.fill(every); }
};
