// The selectors of ENTRYPOINT1 and the result codes it hands back.
#pragma once

#include <cstdint>

namespace ham4q {

inline constexpr std::int16_t selectorAbout = 0;
inline constexpr std::int16_t selectorStart = 1;
inline constexpr std::int16_t selectorContinue = 2;
inline constexpr std::int16_t selectorFinish = 3;
inline constexpr std::int16_t selectorPrepare = 4;

inline constexpr std::int16_t resultOk = 0;
inline constexpr std::int16_t resultReported = 1;  // stop; the user has been told or cancelled
inline constexpr std::int16_t errOutOfMemory = -108;
inline constexpr std::int16_t errBadMode = -30201;
inline constexpr std::int16_t errUnknownSelector = -30200;

}  // namespace ham4q
