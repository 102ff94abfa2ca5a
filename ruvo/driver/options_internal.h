// Pieces of the option parser shared by the command-line and the document paths.
#pragma once

#include "ruvo/driver/driver.h"

namespace ruvo {

// Index of the option_table row that text names, or -1; option_text is then the text
// after the '-'.
int find_option(const char* text, const char** option_text);

// Stores the value of an option text that row matched.
void store_option(driver_settings& settings, const option_row& row, const char* option_text);

}  // namespace ruvo
