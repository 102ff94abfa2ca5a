// Stage 1: every input file is registered in fnmap, copied through the scanner and the CCT
// tools into its temporary copy when that copy is out of date, and its list file is
// followed to the files it pulls in, depth first.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ruvo/driver/driver.h"
#include "ruvo/platform/runtime.h"
#include "ruvo/preprocess/list_file.h"
#include "ruvo/preprocess/preprocess.h"
#include "ruvo/preprocess/scanner.h"

namespace ruvo {

int fnmap_level = 0;
std::FILE* xref_file = nullptr;

namespace {

constexpr std::size_t fnmap_growth = 16;
constexpr std::size_t scratch_stream_buffer = 32768;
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

// The copy that the tools are making. Should the build end before the last tool has
// succeeded (a tool's nonzero code, a failed move), the part of a copy that is there would
// be newer than its source and taken as up to date by every later build: it is removed.
std::string unfinished_copy;

void remove_unfinished_copy() {
    if (!unfinished_copy.empty()) delete_file(unfinished_copy.c_str());
}

[[noreturn]] void out_of_memory() {
    std::fprintf(stderr, "add_to_fnmap: Cannot allocate memory!\n");
    std::exit(1);
}

void register_entry(const char* path, std::string_view temp_name) {
    try {
        if (fnmap.size() == fnmap.capacity()) fnmap.reserve(fnmap.size() + fnmap_growth);
        fnmap.push_back(fnmap_entry{path, std::string(key_of_temp_name(temp_name))});
    } catch (const std::bad_alloc&) {
        out_of_memory();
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
    std::fprintf(stderr, "add_to_fnmap: bad temporary name \"%.*s\", abort.\n",
                 static_cast<int>(temp_name.size()), temp_name.data());
    std::exit(1);
}

// cctspace is left out for a file whose first line is a "%&" line asking for it.
bool first_line_refuses_cctspace(const char* path) {
    std::FILE* f = std::fopen(path, "r");
    if (!f) return false;
    bool refuses = std::fgets(line_buffer, static_cast<int>(line_buffer_size), f) != nullptr &&
                   std::strncmp(line_buffer, "%&", 2) == 0 &&
                   std::strstr(line_buffer, "-no-cctspace") != nullptr;
    std::fclose(f);
    return refuses;
}

void run_tool_chain(const char* scratch, const char* copy, bool cctspace) {
    if (ctx_document) {
        build_line("cct -q \"%s\" \"%s\"", scratch, copy);
        run_command(1);
        return;
    }
    if (cctspace) {
        build_line("cctspace %s \"%s\" \"%s\"", settings.force_tilde ? "-t" : "", scratch, copy);
        run_command(1);
        move_file(copy, scratch);
    }
    build_line("cctconv \"%s\" \"%s\"", scratch, copy);
    run_command(1);
}

// The list of a finished copy takes its name. A missing fresh list (the scanner could not
// create it) leaves the copy without a list.
void finish_list(const std::string& new_list, const std::string& list_name) {
    file_status status;
    if (stat_file(new_list.c_str(), status) != 0) return;
    delete_file(list_name.c_str());
    if (rename_file(new_list.c_str(), list_name.c_str()) != 0) {
        std::fprintf(stderr, "Cannot move \"%s\" -> \"%s\", abort.\n", new_list.c_str(),
                     list_name.c_str());
        std::exit(1);
    }
}

void run_tools(const std::string& temp_name, bool cctspace, const std::string& new_list,
               const std::string& list_name) {
    static bool hook_added = false;
    if (!hook_added) hook_added = add_exit_hook(remove_unfinished_copy) == 0;
    unfinished_copy = temp_name;
    run_tool_chain(scratch_name.c_str(), temp_name.c_str(), cctspace);
    finish_list(new_list, list_name);
    unfinished_copy.clear();
}

void preprocess_file(const char* path, const std::string& temp_name, const std::string& list_name) {
    check_temp_name(temp_name);
    // Until the new copy is complete its old list is gone: a build that is killed on the way
    // leaves a copy that the next build makes again.
    delete_file(list_name.c_str());
    std::string new_list = list_name + std::string(new_list_suffix);
    bool cctspace = settings.run_cctspace && !first_line_refuses_cctspace(path);

    echo_command(("ruvoscan: " + std::string(path) + " -> " + scratch_name).c_str());
    std::FILE* scratch = std::fopen(scratch_name.c_str(), "w+");
    if (!scratch) {
        std::fprintf(stderr, "Cannot create '%s', abort.\n", scratch_name.c_str());
        std::exit(1);
    }
    std::vector<char> buffer(scratch_stream_buffer);
    std::setvbuf(scratch, buffer.data(), _IOFBF, buffer.size());
    scan_source(path, new_list.c_str(), ctx_document != 0, scratch);
    std::fclose(scratch);

    run_tools(temp_name, cctspace, new_list, list_name);

    echo_command(("del \"" + scratch_name + "\"").c_str());  // shown only
    delete_file(scratch_name.c_str());
}

bool needs_preprocessing(const file_status& source, const std::string& temp_name,
                         const std::string& list_name) {
    file_status copy, list;
    if (stat_file(temp_name.c_str(), copy) != 0) return true;
    if (source.mtime > copy.mtime || settings.force_pre || copy.size <= 1) return true;
    // A copy whose list is missing was never finished (or its list was deleted).
    return stat_file(list_name.c_str(), list) != 0;
}

void write_xref(const char* path, const std::string& list_name) {
    std::fprintf(xref_file, "%s:\n\t%.*s:", path, static_cast<int>(name_without_dir(path).size()),
                 name_without_dir(path).data());
    std::vector<list_pair> pairs;
    read_list_file(list_name.c_str(), xref_first_line_limit, pairs);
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

}  // namespace

void add_to_fnmap(const char* path, const char* temp_name_text) {
    file_status source;
    if (stat_file(path, source) != 0) {
        std::fprintf(stderr, "Can't find %s.\nThis shouldn't happen (try 'ruvo -clean' first).\n",
                     path);
        std::exit(1);
    }
    std::string temp_name = temp_name_text;
    register_entry(path, temp_name);
    if (fnmap_level == 0) {
        main_temp_name = temp_name;
        base_name = temp_name.substr(0, file_ext_pos(temp_name));
    }
    std::string list_name = temp_name + std::string(list_suffix);

    if (may_write_copy(path, temp_name) && needs_preprocessing(source, temp_name, list_name))
        preprocess_file(path, temp_name, list_name);

    if (xref_file) write_xref(path, list_name);

    file_status list;
    if (fnmap_level + 1 < settings.max_depth && stat_file(list_name.c_str(), list) == 0 &&
        list.size > empty_list_size) {
        if (fnmap_level + 1 >= deepest_nesting) {
            std::fprintf(stderr, "Warning: files nested deeper than %d levels are not followed.\n",
                         deepest_nesting);
            return;
        }
        ++fnmap_level;
        preprocess_inputs(list_name.c_str());
        --fnmap_level;
    }
}

void preprocess_inputs(const char* path) {
    if (fnmap_level == 0) {
        std::string temp_name = main_temp_name_of(path);
        add_to_fnmap(path, temp_name.c_str());
        return;
    }
    // The list is read completely and closed before the files it names are registered,
    // but for "<copy>" pairs, which are registered as they are read.
    string_pool pool;
    bool any = false;
    auto on_pair = [&](const list_pair& pair) {
        if (pair.temp == "<nop>") return;
        if (pair.temp == "<copy>") {
            std::string bare(name_without_dir(pair.file));
            add_to_fnmap(pair.file.c_str(), bare.c_str());
            return;
        }
        append_string(pool, pair.file.c_str());
        append_string(pool, pair.temp.c_str());
        any = true;
    };
    if (for_each_list_pair(path, list_name_limit, on_pair) != 0 || !any) return;
    append_string(pool, "");
    const char* p = pool.bytes.data();
    while (*p != '\0') {
        const char* file = p;
        const char* temp = file + std::strlen(file) + 1;
        p = temp + std::strlen(temp) + 1;
        add_to_fnmap(file, temp);
    }
}

}  // namespace ruvo
