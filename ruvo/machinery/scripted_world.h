// Test support: a build world whose programs are not started. Files are those of the
// current folder (a scratch folder of the test); each program call is recorded and answered
// from a script: the files that the run writes, with their contents, and its exit code.
#pragma once

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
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
    int delete_file(const std::string& path) override { return system_world().delete_file(path); }
    int rename_file(const std::string& from, const std::string& to) override {
        return system_world().rename_file(from, to);
    }
    std::FILE* open_file(const std::string& path, const char* mode) override {
        return system_world().open_file(path, mode);
    }
    int make_scratch_file(const char* name_template, std::string& name) override {
        return system_world().make_scratch_file(name_template, name);
    }
    std::FILE* create_unique_file(const std::string& name_template, const char* mode,
                                  std::string& name) override {
        std::FILE* f = system_world().create_unique_file(name_template, mode, name);
        if (!f || !full_disk) return f;
        std::fclose(f);
        return std::fopen(name.c_str(), "rb");
    }
    int replace_file(const std::string& from, const std::string& to) override {
        return system_world().replace_file(from, to);
    }
    bool is_symbolic_link(const std::string& path) override {
        return system_world().is_symbolic_link(path);
    }

  private:
    std::map<std::string, std::size_t> next_run_;
};

}  // namespace ruvo::testing_support
