// Stage 1: every input file is registered in fnmap, copied through the scanner and the CCT
// tools into its temporary copy when that copy is out of date, and its list file is
// followed to the files it pulls in, depth first.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ruvo/machinery/build_context.h"
#include "ruvo/machinery/command_runner.h"
#include "ruvo/machinery/exit_cleanup.h"
#include "ruvo/machinery/fatal.h"
#include "ruvo/preprocess/list_file.h"
#include "ruvo/preprocess/preprocess.h"
#include "ruvo/preprocess/scanner.h"

namespace ruvo {

namespace {

constexpr std::size_t scratch_stream_buffer = 32768;
// The first line of a file is read with room for this much (16383 characters and the NUL).
constexpr std::size_t first_line_size = 16384;
// A list file of this size or less names no file.
constexpr std::int64_t empty_list_size = 3;
constexpr std::string_view list_suffix = ".lst";
// The scanner writes a fresh list under this name beside the list's own; the list gets its
// name only when the copy is complete, so a copy without its list is made again.
constexpr std::string_view new_list_suffix = ".new";
// Lists are followed by recursion, so the nesting is bounded whatever max_depth says: a
// cyclic document with a huge max-depth would otherwise run out of stack. TeX itself opens
// far fewer files at a time.
constexpr int deepest_nesting = 1024;

// What the helpers of Stage 1 work with.
struct stage_one {
    const preprocess_options& options;
    build_context& build;
    const command_runner& runner;
    std::FILE* xref;  // the .xref lines go here, unless it is nullptr
    build_world& world() const { return runner.world(); }
};

void register_entry(std::vector<fnmap_entry>& fnmap, const char* path, std::string_view temp_name) {
    try {
        fnmap.push_back(fnmap_entry{path, std::string(key_of_temp_name(temp_name))});
    } catch (const std::bad_alloc&) {
        fatal(1, "add_to_fnmap: Cannot allocate memory!\n");
    }
}

// A temporary copy may be written only under a name of our own: "ruvotemp_" and a name
// without a directory, and never the user's file itself (a "<copy>" entry is the file
// as it stands).
bool may_write_copy(const char* path, std::string_view temp_name) {
    if (temp_name.size() <= temp_prefix_length ||
        temp_name.substr(0, temp_prefix_length) != temp_prefix)
        return false;
    std::string_view source = path;
    while (source.size() > 2 && source[0] == '.' && (source[1] == '/' || source[1] == '\\'))
        source.remove_prefix(2);
    return !same_name_ignoring_case(source, temp_name);
}

// The names go into the tools' command lines inside double quotes.
void check_temp_name(std::string_view temp_name) {
    if (temp_name.find_first_of("\"/\\:\n\r") == std::string_view::npos) return;
    fatal(1, "add_to_fnmap: bad temporary name \"%.*s\", abort.\n",
          static_cast<int>(temp_name.size()), temp_name.data());
}

// cctspace is left out for a file whose first line is a "%&" line asking for it.
bool first_line_refuses_cctspace(build_world& world, const char* path) {
    std::FILE* f = world.open_file(path, "r");
    if (!f) return false;
    std::vector<char> line(first_line_size);
    bool refuses = std::fgets(line.data(), static_cast<int>(line.size()), f) != nullptr &&
                   std::strncmp(line.data(), "%&", 2) == 0 &&
                   std::strstr(line.data(), "-no-cctspace") != nullptr;
    std::fclose(f);
    return refuses;
}

void run_tool_chain(const stage_one& s, const std::string& copy, bool cctspace) {
    const std::string& scratch = s.build.scratch_name;
    constexpr on_failure fatal_tool = on_failure::abort;
    if (s.options.plain_copies) {
        s.runner.move_file(scratch, copy);
        return;
    }
    if (s.build.ctx_document) {
        s.runner.run_command(format_command("cct -q \"%s\" \"%s\"", scratch.c_str(), copy.c_str()),
                             fatal_tool);
        return;
    }
    if (cctspace) {
        s.runner.run_command(
            format_command("cctspace %s \"%s\" \"%s\"", s.options.force_tilde ? "-t" : "",
                           scratch.c_str(), copy.c_str()),
            fatal_tool);
        s.runner.move_file(copy, scratch);
    }
    s.runner.run_command(format_command("cctconv \"%s\" \"%s\"", scratch.c_str(), copy.c_str()),
                         fatal_tool);
}

// The list of a finished copy takes its name. A missing fresh list (the scanner could not
// create it) leaves the copy without a list.
void finish_list(build_world& world, const std::string& new_list, const std::string& list_name) {
    file_status status;
    if (world.stat_file(new_list, status) != 0) return;
    world.delete_file(list_name);
    if (world.rename_file(new_list, list_name) != 0)
        fatal(1, "Cannot move \"%s\" -> \"%s\", abort.\n", new_list.c_str(), list_name.c_str());
}

void run_tools(const stage_one& s, const std::string& temp_name, bool cctspace,
               const std::string& new_list, const std::string& list_name) {
    exit_record().unfinished_copy = temp_name;
    run_tool_chain(s, temp_name, cctspace);
    finish_list(s.world(), new_list, list_name);
    exit_record().unfinished_copy.clear();
    exit_record().unfinished_list.clear();
}

void preprocess_file(const stage_one& s, const char* path, const std::string& temp_name,
                     const std::string& list_name) {
    build_world& world = s.world();
    const std::string& scratch_name = s.build.scratch_name;
    check_temp_name(temp_name);
    // Until the new copy is complete its old list is gone: a build that is killed on the way
    // leaves a copy that the next build makes again.
    world.delete_file(list_name);
    std::string new_list = list_name + std::string(new_list_suffix);
    exit_record().unfinished_list = new_list;
    bool cctspace = s.options.run_cctspace && !first_line_refuses_cctspace(world, path);

    s.runner.echo_command("ruvoscan: " + std::string(path) + " -> " + scratch_name);
    std::FILE* scratch = world.open_file(scratch_name, "w+");
    if (!scratch) fatal(1, "Cannot create '%s', abort.\n", scratch_name.c_str());
    std::vector<char> buffer(scratch_stream_buffer);
    std::setvbuf(scratch, buffer.data(), _IOFBF, buffer.size());
    scan_source(world, path, new_list.c_str(), s.build.ctx_document, scratch, temp_name);
    std::fclose(scratch);

    run_tools(s, temp_name, cctspace, new_list, list_name);

    s.runner.echo_command("del \"" + scratch_name + "\"");  // shown only
    world.delete_file(scratch_name);
}

// A kept list that gives a file in a folder its bare temporary name was written before such
// files had names of their own: its copy may stand for another file of that name.
bool list_without_folder_names(build_world& world, const std::string& list_name) {
    bool old = false;
    for_each_list_pair(
        world, list_name, list_name_limit,
        [&](const list_pair& pair) {
            if (!pair.temp.empty() && pair.temp[0] != '<' &&
                lacks_folder_suffix(pair.temp, pair.file))
                old = true;
        },
        true);
    return old;
}

bool needs_preprocessing(const stage_one& s, const file_status& source,
                         const std::string& temp_name, const std::string& list_name) {
    file_status copy, list;
    if (s.world().stat_file(temp_name, copy) != 0) return true;
    // Equal stamps cannot tell an edit made just after the copy: copy again.
    if (source.mtime >= copy.mtime || s.options.force_pre || copy.size <= 1) return true;
    // A copy whose list is missing was never finished (or its list was deleted).
    if (s.world().stat_file(list_name, list) != 0) return true;
    return list.size > empty_list_size && list_without_folder_names(s.world(), list_name);
}

void write_xref(build_world& world, std::FILE* xref_file, const char* path,
                const std::string& list_name) {
    std::fprintf(xref_file, "%s:\n\t%.*s:", path, static_cast<int>(name_without_dir(path).size()),
                 name_without_dir(path).data());
    std::vector<list_pair> pairs;
    read_list_file(world, list_name, xref_first_line_limit, pairs);
    for (const list_pair& pair : pairs) {
        std::string_view name = name_without_dir(pair.file);
        std::fprintf(xref_file, " %.*s", static_cast<int>(name.size()), name.data());
    }
    std::fputs("\n", xref_file);
    for (const list_pair& pair : pairs) {
        if (pair.temp.empty() || pair.temp[0] != '<') continue;
        std::string_view name = name_without_dir(pair.file);
        std::fprintf(xref_file, "%s:\n\t%.*s:\n", pair.file.c_str(), static_cast<int>(name.size()),
                     name.data());
    }
}

void follow_list(const stage_one& s, const std::string& list_name);

// Follows the list of a registered file unless that was done or the nesting forbids it.
void follow_once(const stage_one& s, build_context::registration& entry,
                 const std::string& list_name) {
    build_context& build = s.build;
    file_status list;
    if (entry.followed || build.fnmap_level + 1 >= s.options.max_depth ||
        s.world().stat_file(list_name, list) != 0 || list.size <= empty_list_size)
        return;
    if (build.fnmap_level + 1 >= deepest_nesting) {
        std::fprintf(stderr, "Warning: files nested deeper than %d levels are not followed.\n",
                     deepest_nesting);
        return;
    }
    entry.followed = true;
    ++build.fnmap_level;
    follow_list(s, list_name);
    --build.fnmap_level;
}

// The registration of temp_name, or nullptr when it was made for another file (a warning says
// so: TeX reads that file's copy in this one's place). `first` tells whether it is new.
build_context::registration* claim(build_context& build, const char* path,
                                   const std::string& temp_name, bool& first) {
    std::string file = normalised_path(path);
    auto [it, inserted] = build.registered.try_emplace(temp_name);
    first = inserted;
    if (inserted) {
        it->second.file = std::move(file);
        return &it->second;
    }
    if (it->second.file == file) return &it->second;
    std::fprintf(stderr,
                 "Warning: \"%s\" has the temporary name \"%s\" of \"%s\"; TeX reads that "
                 "file in its place.\n",
                 path, temp_name.c_str(), it->second.file.c_str());
    return nullptr;
}

void register_and_preprocess(const stage_one& s, const char* path, const char* temp_name_text) {
    build_context& build = s.build;
    file_status source;
    if (s.world().stat_file(path, source) != 0)
        fatal(1, "Can't find %s.\nThis shouldn't happen (try 'ruvo -clean' first).\n", path);
    std::string temp_name = temp_name_text;
    std::string list_name = temp_name + std::string(list_suffix);
    bool first = false;
    build_context::registration* entry = claim(build, path, temp_name, first);
    if (!entry) return;
    if (!first) {
        // Met again: registered, preprocessed and listed already.
        follow_once(s, *entry, list_name);
        return;
    }
    register_entry(build.fnmap, path, temp_name);
    if (build.fnmap_level == 0) {
        build.main_temp_name = temp_name;
        build.base_name = temp_name.substr(0, file_ext_pos(temp_name));
        build.user_base_name =
            build.base_name.substr(std::min(build.base_name.size(), temp_prefix_length));
    }
    if (may_write_copy(path, temp_name) && needs_preprocessing(s, source, temp_name, list_name))
        preprocess_file(s, path, temp_name, list_name);

    if (s.xref) write_xref(s.world(), s.xref, path, list_name);
    follow_once(s, *entry, list_name);
}

// The list is read completely and closed before the files it names are registered, but for
// "<copy>" pairs, which are registered as they are read.
void follow_list(const stage_one& s, const std::string& list_name) {
    string_pool pool;
    bool any = false;
    auto on_pair = [&](const list_pair& pair) {
        if (pair.temp == "<nop>") return;
        if (pair.temp == "<copy>") {
            std::string bare(name_without_dir(pair.file));
            register_and_preprocess(s, pair.file.c_str(), bare.c_str());
            return;
        }
        append_string(pool, pair.file.c_str());
        append_string(pool, pair.temp.c_str());
        any = true;
    };
    if (for_each_list_pair(s.world(), list_name, list_name_limit, on_pair) != 0 || !any) return;
    append_string(pool, "");
    const char* p = pool.bytes.data();
    while (*p != '\0') {
        const char* file = p;
        const char* temp = file + std::strlen(file) + 1;
        p = temp + std::strlen(temp) + 1;
        register_and_preprocess(s, file, temp);
    }
}

}  // namespace

void preprocess_inputs(const preprocess_options& options, build_context& build,
                       const command_runner& runner, const char* path, std::FILE* xref) {
    stage_one s{options, build, runner, xref};
    if (build.fnmap_level == 0) {
        std::string temp_name = main_temp_name_of(path);
        register_and_preprocess(s, path, temp_name.c_str());
        return;
    }
    follow_list(s, path);
}

}  // namespace ruvo
