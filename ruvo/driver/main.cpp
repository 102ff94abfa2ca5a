/*
 * Passes the arguments to driver_main and returns its result as exit status.
 */
#include "ruvo/driver/driver.h"

int main(int argc, char** argv) {
    return ruvo::driver_main(argc, argv);
}
