// The challenge exchange between the module and its host.  The module holds
// four challenges and the four answers it expects; the host turns each
// challenge into its answer with HostAnswer.  Both sides include this file,
// and the static_assert keeps the two halves of the agreement together.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ham4q {

struct WordPair {
    std::uint16_t first;
    std::uint16_t second;
};

inline constexpr std::array<WordPair, 4> kHostChallenges = {{
    {0x4B1D, 0x0E57},
    {0x9C3A, 0x71F2},
    {0x0250, 0x2E5A},
    {0xD00D, 0xFACE},
}};

inline constexpr std::array<WordPair, 4> kHostAnswers = {{
    {0x963A, 0xC297},
    {0x3875, 0x73B1},
    {0x04A0, 0x5524},
    {0xA01B, 0x84FF},
}};

// The host's rule: rotate the first word left by one bit and mix the
// second word with both.
constexpr WordPair HostAnswer(WordPair challenge) {
    std::uint16_t first = static_cast<std::uint16_t>((challenge.first << 1) | (challenge.first >> 15));
    std::uint16_t second = static_cast<std::uint16_t>((challenge.second ^ first) + 0x2A2A);
    return {first, second};
}

constexpr bool AnswersAgree() {
    for (std::size_t i = 0; i < kHostChallenges.size(); ++i) {
        WordPair answer = HostAnswer(kHostChallenges[i]);
        if (answer.first != kHostAnswers[i].first || answer.second != kHostAnswers[i].second) return false;
    }
    return true;
}
static_assert(AnswersAgree(), "the host's rule must give the module's answers");

}  // namespace ham4q
