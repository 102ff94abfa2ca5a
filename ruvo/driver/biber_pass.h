// The bibliography by biber, for documents whose biblatex writes a control file (.bcf): biber
// runs when the control file is new or changed, when a data source it names changed since
// biber's last .bbl, or when there is no .bbl.
#pragma once

#include <string>
#include <vector>

#include "ruvo/machinery/md5_change.h"
#include "ruvo/machinery/world.h"

namespace ruvo {

// The control file is read up to this size; the data sources stand near its end.
inline constexpr std::size_t bcf_read_limit = 8u << 20;

// The data source files the control file names (<bcf:datasource type="file">NAME<...>), as
// written; files found by TeX's search (not in the working folder) are the system's.
std::vector<std::string> bcf_data_sources(const std::string& text);

// Whether the status of a file changed between two looks at it (it was written).
struct file_watch {
    std::string name;
    bool present = false;
    file_status status;

    void take(build_world& world);
    bool written(build_world& world) const;
};

struct build_context;
struct build_job;
struct build_outcome;

std::string biber_command(const build_context& build);

// After a TeX run that wrote the control file: biber when it must run (its failure is kept
// in outcome.biber_result); true when the .bbl changed. The digests of the .bcf and the
// .bbl are compared with, and left in, digests.
bool run_biber_pass(const build_job& job, md5_table& digests, build_outcome& outcome);

}  // namespace ruvo
