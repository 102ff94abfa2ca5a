/*
 * Writes the message to stderr and leaves through std::exit, which also flushes open C streams.
 */
#include "ruvo/machinery/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace ruvo {

void fatal(int status, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::exit(status);
}

}  // namespace ruvo
