// biblatex's control file and when biber must run on it.
#include "ruvo/driver/biber_pass.h"

#include <algorithm>
#include <cstdio>

#include "ruvo/driver/stages.h"
#include "ruvo/driver/tool_outputs.h"
#include "ruvo/preprocess/preprocess.h"

namespace ruvo {
namespace {

constexpr std::string_view source_open = "<bcf:datasource";
constexpr std::string_view source_close = "</bcf:datasource>";

// The text between XML's entities and the name: &amp; and the like are rare in file names.
std::string unescape(std::string_view text) {
    static const std::pair<std::string_view, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto& [entity, c] : entities) {
            if (text.substr(i, entity.size()) == entity) {
                out += c;
                i += entity.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

// A data source whose newer edit makes biber run again: a file of the working folder.
bool newer_than(build_world& world, const std::string& name, const file_status& bbl) {
    file_status status;
    if (world.stat_file(name, status) != 0 || status.is_directory) return false;
    return status.mtime > bbl.mtime;
}

// At most limit bytes of the file; empty when it cannot be read.
std::string read_bounded(build_world& world, const std::string& path, std::size_t limit) {
    std::string text;
    std::FILE* file = world.open_file(path, "rb");
    if (!file) return text;
    char block[1 << 16];
    std::size_t got;
    while (text.size() < limit && (got = std::fread(block, 1, sizeof block, file)) > 0)
        text.append(block, std::min(got, limit - text.size()));
    std::fclose(file);
    return text;
}

bool source_newer_than_bbl(const build_job& job, const std::string& bcf_text) {
    file_status bbl;
    if (job.world().stat_file(job.build.base_name + ".bbl", bbl) != 0) return true;
    for (const std::string& name : bcf_data_sources(bcf_text))
        if (newer_than(job.world(), name, bbl)) return true;
    return false;
}

}  // namespace

std::vector<std::string> bcf_data_sources(const std::string& text) {
    std::vector<std::string> names;
    for (std::size_t pos = text.find(source_open); pos != std::string::npos;
         pos = text.find(source_open, pos + 1)) {
        std::size_t tag_end = text.find('>', pos);
        if (tag_end == std::string::npos) break;
        std::string_view tag(text.data() + pos, tag_end - pos);
        std::size_t close = text.find(source_close, tag_end);
        if (close == std::string::npos) break;
        // Only files: biber also knows remote sources.
        if (tag.find("type=\"file\"") == std::string_view::npos) continue;
        std::string name =
            unescape(std::string_view(text).substr(tag_end + 1, close - tag_end - 1));
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

void file_watch::take(build_world& world) {
    present = world.stat_file(name, status) == 0;
}

bool file_watch::written(build_world& world) const {
    file_status now;
    if (world.stat_file(name, now) != 0) return false;
    return !present || now.mtime != status.mtime || now.size != status.size;
}

std::string biber_command(const build_context& build) {
    return format_command("biber \"%s\"", build.base_name.c_str());
}

bool run_biber_pass(const build_job& job, md5_table& digests, build_outcome& outcome) {
    outcome.biber_asked = true;
    std::string text = read_bounded(job.world(), job.build.base_name + ".bcf", bcf_read_limit);
    bool bcf_changed = comp_md5(job.world(), digests, job.build.base_name, "bcf") != 0;
    // Once biber has run in this build only a new control file makes it run again.
    if (!bcf_changed && (outcome.biber_runs > 0 || !source_newer_than_bbl(job, text))) return false;
    ++outcome.biber_runs;
    remove_links_at(job.world(), bibtex_outputs(job.build.base_name));
    int code = job.runner.run_command(biber_command(job.build), on_failure::go_on);
    if (code != 0) outcome.biber_result = code;
    return comp_md5(job.world(), digests, job.build.base_name, "bbl") != 0;
}

}  // namespace ruvo
