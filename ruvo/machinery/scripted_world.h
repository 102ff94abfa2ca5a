// Test support: a build world whose programs are not started. Files are those of the
// current folder (a scratch folder of the test); each program call is recorded and answered
// from a script: the files that the run writes, with their contents, and its exit code.
// What the build does to files is recorded too, in order, so that a test sees which step
// opened, synced and renamed what.
#pragma once

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ruvo/machinery/world.h"

namespace ruvo::testing_support {

struct scripted_run {
    int exit_code = 0;
    std::vector<std::pair<std::string, std::string>> writes;  // file name, whole content
};

class scripted_world : public build_world {
  public:
    // The runs of each program (its name without ".exe"), taken in turn; the last one is
    // repeated once they are used up. A program without a script writes nothing and ends
    // with 0.
    std::map<std::string, std::vector<scripted_run>> script;
    std::vector<program_call> calls;
    // Every file made by create_unique_file takes no byte: its stream fails each write.
    bool full_disk = false;
    // Every sync_file fails, as on a disk that reports an error.
    bool failing_sync = false;
    // The build's file calls, one line each: "open NAME MODE", "create NAME", "scratch NAME",
    // "list PATTERN", "delete NAME", "rename FROM -> TO", "sync NAME", "replace FROM -> TO",
    // "mode FROM -> TO". A name made from a template (create_unique_file, make_scratch_file)
    // is shown as the template with "#n" in place of its six X, n counting the names made
    // from 1 ("ruvotemp_.#1"). Examinations (stat_file, is_symbolic_link) are not recorded.
    std::vector<std::string> file_calls;

    static std::string program_of(const program_call& call) {
        std::string name = call.args.empty() ? "" : call.args[0];
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0)
            name.resize(name.size() - 4);
        return name;
    }

    // The programs called, in order, separated by blanks; "!" marks a call that aborts the
    // build on failure: "latex bibtex !gbk2uni".
    std::string sequence() const {
        std::string out;
        for (const program_call& call : calls) {
            if (!out.empty()) out += ' ';
            if (call.failure == on_failure::abort) out += '!';
            out += program_of(call);
        }
        return out;
    }

    // The lines of file_calls in which one of the names shown is `name` (all of them when
    // name is empty), joined with "; ".
    std::string file_trace(std::string_view name = {}) const {
        std::string out;
        for (const std::string& line : file_calls) {
            if (!name.empty() && !mentions(line, name)) continue;
            if (!out.empty()) out += "; ";
            out += line;
        }
        return out;
    }

    // Whether `name` stands in `line` as a whole word: after the verb or an arrow, before
    // the end, a blank or an arrow.
    static bool mentions(std::string_view line, std::string_view name) {
        for (std::size_t at = line.find(name); at != std::string_view::npos;
             at = line.find(name, at + 1)) {
            bool starts = at > 0 && line[at - 1] == ' ';
            std::size_t end = at + name.size();
            bool ends = end == line.size() || line[end] == ' ';
            if (starts && ends) return true;
        }
        return false;
    }

    // The name under which file_calls shows a file.
    std::string shown(const std::string& name) const {
        auto it = made_.find(name);
        return it == made_.end() ? name : it->second;
    }

    static void write(const std::string& name, const std::string& text) {
        std::FILE* f = std::fopen(name.c_str(), "wb");
        if (!f) return;
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }

    int run_program(const program_call& call) override {
        calls.push_back(call);
        std::string name = program_of(call);
        auto it = script.find(name);
        if (it == script.end() || it->second.empty()) return 0;
        std::size_t& next = next_run_[name];
        const scripted_run& run = it->second[std::min(next, it->second.size() - 1)];
        ++next;
        for (const auto& [file, text] : run.writes) write(file, text);
        return run.exit_code;
    }
    int stat_file(const std::string& path, file_status& status) override {
        return system_world().stat_file(path, status);
    }
    int list_directory(const std::string& pattern, std::vector<dir_entry>& entries) override {
        record("list " + pattern);
        return system_world().list_directory(pattern, entries);
    }
    int delete_file(const std::string& path) override {
        record("delete " + shown(path));
        return system_world().delete_file(path);
    }
    int rename_file(const std::string& from, const std::string& to) override {
        record("rename " + shown(from) + " -> " + shown(to));
        return system_world().rename_file(from, to);
    }
    std::FILE* open_file(const std::string& path, const char* mode) override {
        record("open " + shown(path) + " " + mode);
        return system_world().open_file(path, mode);
    }
    int make_scratch_file(const char* name_template, std::string& name) override {
        int result = system_world().make_scratch_file(name_template, name);
        if (result == 0) record("scratch " + remember(name_template, name));
        return result;
    }
    std::FILE* create_unique_file(const std::string& name_template, const char* mode,
                                  std::string& name) override {
        std::FILE* f = system_world().create_unique_file(name_template, mode, name);
        if (f) record("create " + remember(name_template, name));
        if (!f || !full_disk) return f;
        std::fclose(f);
        return std::fopen(name.c_str(), "rb");
    }
    int sync_file(const std::string& path) override {
        record("sync " + shown(path));
        if (failing_sync) return 1;
        return system_world().sync_file(path);
    }
    int replace_file(const std::string& from, const std::string& to) override {
        record("replace " + shown(from) + " -> " + shown(to));
        return system_world().replace_file(from, to);
    }
    int copy_file_mode(const std::string& from, const std::string& to) override {
        record("mode " + shown(from) + " -> " + shown(to));
        return system_world().copy_file_mode(from, to);
    }
    bool is_symbolic_link(const std::string& path) override {
        return system_world().is_symbolic_link(path);
    }

  private:
    void record(std::string line) { file_calls.push_back(std::move(line)); }

    std::string remember(const std::string& name_template, const std::string& name) {
        std::string shown_name = name_template;
        std::size_t x = shown_name.rfind("XXXXXX");
        if (x != std::string::npos) {
            std::string number(1, '#');
            number += std::to_string(++made_count_);
            shown_name.replace(x, 6, number);
        }
        made_[name] = shown_name;
        return shown_name;
    }

    std::map<std::string, std::size_t> next_run_;
    std::map<std::string, std::string> made_;  // a made name and how it is shown
    std::size_t made_count_ = 0;
};

}  // namespace ruvo::testing_support
