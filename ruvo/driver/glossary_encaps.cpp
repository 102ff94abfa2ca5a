// Resolving the conflicts of formats on one location in a glossary's input.
#include "ruvo/driver/glossary_encaps.h"

#include <cstdio>
#include <vector>

#include "ruvo/driver/stages.h"

namespace ruvo {
namespace {

// The opening brace is part of the text, so its length is also the offset at which ENTRY begins.
constexpr std::string_view entry_start = "\\glossaryentry{";
constexpr std::string_view counter_start = "setentrycounter[";

// \glossaryentry{ENTRY|ENCAP}{LOCATION}; the counter and prefix are those of the encap's
// setentrycounter[PREFIX]{COUNTER}, empty for cross-references.
struct glossary_line {
    // These are views into the caller's input: a glossary_line, and a list of them, is valid only
    // while that text lives unchanged.
    std::string_view entry, encap, location, prefix, counter;
};

// The line is split from its right end, as ENTRY may hold braces and bars itself. From
// \glossaryentry{x?\glossentry{x}|setentrycounter[]{page}\glsnumberformat}{3} come the entry
// x?\glossentry{x}, the location 3, an empty prefix and the counter page.
bool read_line(std::string_view line, glossary_line& out) {
    if (!line.starts_with(entry_start) || !line.ends_with("}")) return false;
    std::size_t loc_open = line.rfind("}{");
    if (loc_open == std::string_view::npos || loc_open < entry_start.size()) return false;
    std::size_t bar = line.rfind('|', loc_open);
    if (bar == std::string_view::npos || bar < entry_start.size()) return false;
    out.entry = line.substr(entry_start.size(), bar - entry_start.size());
    out.encap = line.substr(bar + 1, loc_open - bar - 1);
    // The 3 characters taken off are the "}{" before the location and the closing brace after it;
    // as the line ends in "}", the length cannot fall below zero.
    out.location = line.substr(loc_open + 2, line.size() - loc_open - 3);
    if (out.entry.find("\\glossentry") == std::string_view::npos &&
        out.entry.find("\\subglossentry") == std::string_view::npos)
        return false;
    out.prefix = out.counter = {};
    // A range's encap begins with its parenthesis.
    std::size_t start = out.encap.find(counter_start);
    if (start != std::string_view::npos) {
        start += counter_start.size();
        std::size_t close = out.encap.find("]{", start);
        // A counter part that is not closed properly leaves prefix and counter both empty; the
        // line is still accepted.
        std::size_t end = close == std::string_view::npos ? close : out.encap.find('}', close + 2);
        if (end != std::string_view::npos) {
            out.prefix = out.encap.substr(start, close - start);
            out.counter = out.encap.substr(close + 2, end - close - 2);
        }
    }
    return true;
}

bool ends_with_format(std::string_view encap, std::string_view format) {
    while (!encap.empty() && (encap.back() == ' ' || encap.back() == '\t')) encap.remove_suffix(1);
    // The format is looked for at the end because the encap starts with its counter part, or with
    // a parenthesis before that.
    return encap.ends_with(format);
}

bool is_range(std::string_view encap) {
    return !encap.empty() && (encap[0] == '(' || encap[0] == ')');
}

// Whether a later format takes the place of an earlier one on the same location.
bool overrides(std::string_view later, std::string_view earlier) {
    // The order of these tests is a ranking: \glsignore gives way to other formats,
    // \glsnumberformat gives way to what remains, and between two other formats the later wins.
    // With \textbf first and \glsnumberformat second, \textbf stays; with two \glsignore the
    // earlier one stays.
    if (ends_with_format(later, "\\glsignore")) return false;
    if (ends_with_format(earlier, "\\glsignore")) return true;
    return ends_with_format(earlier, "\\glsnumberformat") ||
           !ends_with_format(later, "\\glsnumberformat");
}

// Lines with equal encaps do not clash, so exact duplicates are both kept, as are equal locations
// under different counters.
bool clash(const glossary_line& a, const glossary_line& b) {
    return a.entry == b.entry && a.location == b.location && a.prefix == b.prefix &&
           a.counter == b.counter && a.encap != b.encap;
}

}  // namespace

bool reports_multiple_encaps(std::string_view transcript) {
    return transcript.find("multiple encaps") != std::string_view::npos;
}

// One line that cannot be read gives up the whole repair. The result is put together after the
// last line has been read, so repaired is empty whenever false is returned.
bool resolve_encap_clashes(std::string_view input, std::string& repaired) {
    repaired.clear();
    std::vector<glossary_line> kept;
    std::size_t pos = 0;
    while (pos < input.size()) {
        std::size_t end = input.find('\n', pos);
        if (end == std::string_view::npos) end = input.size();
        std::string_view line = input.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        glossary_line next;
        if (!read_line(line, next)) return false;
        // A range line is never dropped, since its opening and closing are separate lines and one
        // would be left without the other. A single location that meets a range is dropped, and
        // one that meets another single leaves one line for the two.
        int add = 1;  // 0 dropped, 1 added, 2 added in place of an earlier one
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (!clash(next, kept[i])) continue;
            if (add == 1) add = 0;
            if (is_range(next.encap)) {
                if (is_range(kept[i].encap)) {  // two ranges: both stay
                    add = 1;
                    break;
                }
                add = 2;
                kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
                // The next element has moved into this place and must be looked at too. At i == 0
                // the unsigned index wraps round and ++i brings it back to 0.
                --i;
            } else if (!is_range(kept[i].encap) && overrides(next.encap, kept[i].encap)) {
                // The later format takes over the earlier line's position and next is not added
                // again: \glsnumberformat and then \textbf on page 3 leave one line, with \textbf.
                kept[i] = next;
            }
        }
        if (add > 0) kept.push_back(next);
    }
    // Prefix and counter are not written separately, as they are still inside the encap. Blank
    // lines and carriage returns of the input are gone.
    for (const glossary_line& l : kept) {
        repaired += entry_start;
        repaired.append(l.entry).append("|").append(l.encap).append("}{");
        repaired.append(l.location).append("}\n");
    }
    return true;
}

void repair_glossary_encaps(const build_job& job, const index_pass& pass,
                            const glossary_style& style, const std::string& command) {
    if (pass.options != pass_options::glossary) return;
    build_world& world = job.world();
    std::string transcript;
    read_whole_file(world, index_pass_transcript(job.settings, job.build, pass, style), transcript);
    if (!reports_multiple_encaps(transcript)) return;
    std::string input_name = job.build.base_name + "." + pass.input_ext;
    std::string input, repaired;
    if (!read_whole_file(world, input_name, input) || !resolve_encap_clashes(input, repaired))
        return;
    // The input is TeX's, rewritten by each run; its digest was taken before this repair.
    std::FILE* out = world.open_file(input_name, "wb");
    if (!out) return;
    bool written = std::fwrite(repaired.data(), 1, repaired.size(), out) == repaired.size();
    // Buffered data may fail to reach the disk as late as fclose, so its result counts too before
    // the command is run on this file.
    if (std::fclose(out) != 0 || !written) return;
    // The index made before came from the clashing input, so the same command runs once more on
    // the repaired one; its transcript is not examined again here.
    job.runner.run_command(command, on_failure::abort);
}

}  // namespace ruvo
