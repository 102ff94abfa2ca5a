// Stands in for the build until the stages are written; a real definition wins.
#include "ruvo/driver/driver.h"

namespace ruvo {

__attribute__((weak)) int run_build() { return 0; }

}  // namespace ruvo
