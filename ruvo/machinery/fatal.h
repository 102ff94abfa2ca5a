// The one way in which ruvo ends early: a message on standard error, then the runtime's exit,
// so that the exit hooks (the clean-up of the scratch file and the start folder) run.
#pragma once

namespace ruvo {

#if defined(__clang__)
#define RUVO_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#else
// gnu_printf, so that MinGW checks %zu as the C runtime we link understands it.
#define RUVO_PRINTF_FORMAT(f, a) __attribute__((format(gnu_printf, f, a)))
#endif

// Prints the formatted message on stderr and ends the process with status.
[[noreturn]] void fatal(int status, const char* format, ...) RUVO_PRINTF_FORMAT(2, 3);

}  // namespace ruvo
