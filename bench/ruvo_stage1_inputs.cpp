// bench_ruvo_stage1_inputs N [repeated]: Stage 1 over a document of N input files in the
// current (empty) directory: main.tex inputs in/f0.tex ... in/fN-1.tex; with "repeated",
// main.tex inputs a.tex, which inputs itself N times. The CCT tools copy their input to
// their output in the process (the programs' start-up is not Stage 1's own time). Prints
// "N first-build-seconds rebuild-seconds map-entries" on standard output.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ruvo/machinery/build_context.h"
#include "ruvo/machinery/command_runner.h"
#include "ruvo/machinery/world.h"
#include "ruvo/preprocess/preprocess.h"

namespace {

// The system's files; each CCT tool copies the file named first to the file named second.
class copying_tools : public ruvo::build_world {
  public:
    // The last two arguments are the input and the output, and at least one more must come before
    // them. Errors arrive through ec, not as exceptions, and become status 1 like a failing tool.
    // Overwriting must be allowed because a rebuild may find the output of the first build in
    // place.
    int run_program(const ruvo::program_call& call) override {
        if (call.args.size() < 3) return 1;
        std::string from = unquote(call.args[call.args.size() - 2]);
        std::string to = unquote(call.args.back());
        std::error_code ec;
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
        return ec ? 1 : 0;
    }
    // This and the overrides below pass straight on to the system's world, so only the running of
    // programs is replaced and the file work being timed is real.
    int stat_file(const std::string& p, ruvo::file_status& s) override {
        return ruvo::system_world().stat_file(p, s);
    }
    int list_directory(const std::string& p, std::vector<ruvo::dir_entry>& e) override {
        return ruvo::system_world().list_directory(p, e);
    }
    int delete_file(const std::string& p) override { return ruvo::system_world().delete_file(p); }
    int rename_file(const std::string& a, const std::string& b) override {
        return ruvo::system_world().rename_file(a, b);
    }
    std::FILE* open_file(const std::string& p, const char* mode) override {
        return ruvo::system_world().open_file(p, mode);
    }
    int make_scratch_file(const char* t, std::string& name) override {
        return ruvo::system_world().make_scratch_file(t, name);
    }
    std::FILE* create_unique_file(const std::string& t, const char* mode,
                                  std::string& name) override {
        return ruvo::system_world().create_unique_file(t, mode, name);
    }
    int sync_file(const std::string& p) override { return ruvo::system_world().sync_file(p); }
    int replace_file(const std::string& from, const std::string& to) override {
        return ruvo::system_world().replace_file(from, to);
    }
    int copy_file_mode(const std::string& from, const std::string& to) override {
        return ruvo::system_world().copy_file_mode(from, to);
    }
    bool is_symbolic_link(const std::string& p) override {
        return ruvo::system_world().is_symbolic_link(p);
    }

  private:
    // The names go to the file system and not through a shell, so one surrounding pair of quotes
    // must come off: "in/f0.tex" in quotes becomes in/f0.tex. The size test keeps a lone quote
    // character as it is.
    static std::string unquote(std::string s) {
        if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
        return s;
    }
};

void write(const std::string& name, const std::string& text) {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) {
        std::perror(name.c_str());
        std::exit(1);
    }
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Each call starts with a new build_context, so entries counts the files of this pass alone.
// Creating the scratch name and the runner comes before the clock starts, and the deletion comes
// after it stops.
double stage_one(copying_tools& world, std::size_t& entries) {
    ruvo::build_context build;
    if (world.make_scratch_file("ruvotemp_.XXXXXX", build.scratch_name) != 0) std::exit(1);
    ruvo::command_runner runner(world, false);
    auto start = std::chrono::steady_clock::now();
    ruvo::preprocess_inputs(ruvo::preprocess_options{}, build, runner, "main.tex");
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    world.delete_file(build.scratch_name);
    entries = build.fnmap.size();
    return seconds;
}

// The first build and the unchanged rebuild, printed; both must map `want` files.
int both_builds(long n, std::size_t want) {
    copying_tools world;
    std::size_t first_entries = 0, again_entries = 0;
    // The order matters: the second pass runs in the directory as the first one left it, and that
    // makes it the rebuild.
    double first = stage_one(world, first_entries);
    double again = stage_one(world, again_entries);
    std::printf("%ld %.6f %.6f %zu\n", n, first, again, again_entries);
    // Only the rebuild's count is printed, so a wrong count in the first build shows in the exit
    // status alone.
    return first_entries == want && again_entries == want ? 0 : 1;
}

// Sets the file's time one hour back. Call it after the last write to the file, since writing sets
// the time to now again.
void make_old(const std::string& name) {
    std::filesystem::last_write_time(
        name, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
}

// The \ifx guard around the inputs would stop TeX at the second reading of a.tex. With n = 3 the
// file holds three \input{a} lines, yet the map must have just two entries, main.tex and a.tex,
// whatever n is.
int repeated(long n) {
    write("main.tex", "\\documentclass{article}\n\\begin{document}\n\\input{a}\n\\end{document}\n");
    std::string text = "\\ifx\\aread\\undefined\\def\\aread{}\n";
    for (long i = 0; i < n; ++i) text += "\\input{a}\n";
    write("a.tex", text + "\\fi\n");
    make_old("main.tex");
    make_old("a.tex");
    return both_builds(n, 2);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s N [repeated]\n", argv[0]);
        return 2;
    }
    long n = std::stol(argv[1]);
    // The presence of a second argument selects this case; its text is not compared.
    if (argc == 3) return repeated(n);
    // The directory has to exist before the loop, because write does not create it. One that is
    // already there is no error.
    std::filesystem::create_directory("in");
    std::string main_text = "\\documentclass{article}\n\\begin{document}\n";
    for (long i = 0; i < n; ++i) {
        std::string name = "in/f" + std::to_string(i);
        // The document names the file without its extension, as in \input{in/f0}, while the file
        // on disk is in/f0.tex.
        main_text += "\\input{" + name + "}\n";
        write(name + ".tex", "Section " + std::to_string(i) + ".\n");
    }
    main_text += "\\end{document}\n";
    write("main.tex", main_text);
    // The sources are older than the copies the first build makes.
    auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    // Done after all the writes, which would otherwise reset the times. One value of past serves
    // main.tex and the inputs, so they carry the same time.
    std::filesystem::last_write_time("main.tex", past);
    for (long i = 0; i < n; ++i)
        std::filesystem::last_write_time("in/f" + std::to_string(i) + ".tex", past);

    // One map entry for each input and one for main.tex: N = 100 must give 101.
    return both_builds(n, static_cast<std::size_t>(n) + 1);
}
