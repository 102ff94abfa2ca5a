// A build that runs only when something changed since the last one that succeeded, and the
// watch mode that repeats it whenever a file the build read is saved.
#pragma once

#include <string>
#include <vector>

#include "ruvo/driver/driver.h"

namespace ruvo {

// The build of run_build, unless the record of the last build says its outputs are up to
// date (then one progress line, status 0, no program run). A build that ends with status 0,
// no rerun advised and nothing left to act on is recorded. read_files, when given, receives
// what the build read (or, when none ran, what the last one read).
int build_when_changed(const driver_settings& settings, build_context& build, build_world& world,
                       std::vector<std::string>* read_files = nullptr);

// What the watch mode watches of the files a build read: those inside the main document's
// folder, less ruvo's own (ruvotemp_) files, and the main document itself; sorted, each once.
std::vector<std::string> watched_files(const std::vector<std::string>& read,
                                       const std::string& main_document);

// The watch mode: the whole run of argv (start-up and build_when_changed), again after each
// change of a file it read inside the document's folder or of the main document, until
// Ctrl-C or Ctrl-Break. Ends with the status of the last build.
int watch_builds(int argc, char** argv, build_world& world);

}  // namespace ruvo
