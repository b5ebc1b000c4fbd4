// The version of both programs, from the project version of the build.
#pragma once

namespace mining {

#ifndef PAIRMINING_VERSION
#define PAIRMINING_VERSION "unknown"
#endif

// The version text, for example "1.0.0".
inline constexpr const char* kVersion = PAIRMINING_VERSION;

}  // namespace mining
