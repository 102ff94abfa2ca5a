// Stands in for each outside program of a ruvo build and records how it was called, so that
// the command lines of a build can be compared between the native and the Windows build.
// Copied under the program's name (latex, cctspace, dvips, ...; with .exe on Windows) into a
// folder first on PATH. Each call appends to recorder.log in the current folder:
//   NAME                the program's own name, lower case, without folder and ".exe"
//   [ARGUMENT]          one line per argument after argument zero, as received
// and then does the least the build relies on: the CCT tools, uncct and patchdvi copy the
// first file named to the second (options, beginning with '-', are passed over); a TeX
// format writes NAME.log, in which TeX names the file it read, and NAME.aux beside its input
// NAME.tex, the same on every run (so a first build takes two runs).
// Every other program only records. An argument "exit=N" makes the exit status N.
// Built a second time as argrec, which logs to argrec.log: the command runner's tests call it
// by its own name, and a copy of it among a document's files shows by its log whether ruvo
// ever started a program from there.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#ifndef RECORDER_LOG
#define RECORDER_LOG "recorder.log"
#endif

namespace {

std::string own_name(const char* argv0) {
    std::string name = argv0;
    std::size_t cut = name.find_last_of("/\\:");
    if (cut != std::string::npos) name.erase(0, cut + 1);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0)
        name.resize(name.size() - 4);
    return name;
}

bool is_one_of(const std::string& name, std::initializer_list<const char*> names) {
    for (const char* n : names) {
        if (name == n) return true;
    }
    return false;
}

int copy_file(const char* from, const char* to) {
    std::FILE* in = std::fopen(from, "rb");
    if (!in) return 3;
    std::FILE* out = std::fopen(to, "wb");
    if (!out) {
        std::fclose(in);
        return 4;
    }
    char buffer[8192];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) std::fwrite(buffer, 1, n, out);
    std::fclose(in);
    return std::fclose(out) == 0 ? 0 : 4;
}

// A TeX run: NAME.log and NAME.aux beside the input NAME.tex.
int write_tex_outputs(const std::string& input) {
    std::string base = input;
    std::size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && base.find_first_of("/\\", dot) == std::string::npos) {
        base.resize(dot);
    }
    std::FILE* log = std::fopen((base + ".log").c_str(), "wb");
    if (!log) return 5;
    std::fprintf(log, "This is a recorded TeX run.\n(./%s)\nOutput written on nothing.\n",
                 input.c_str());
    if (std::fclose(log) != 0) return 5;
    std::FILE* aux = std::fopen((base + ".aux").c_str(), "wb");
    if (!aux) return 6;
    std::fputs("\\relax\n", aux);
    return std::fclose(aux) == 0 ? 0 : 6;
}

}  // namespace

int main(int argc, char** argv) {
    std::string name = own_name(argc > 0 ? argv[0] : "");
    std::FILE* log = std::fopen(RECORDER_LOG, "ab");
    if (!log) return 100;
    std::fprintf(log, "%s\n", name.c_str());
    int status = 0;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        std::fprintf(log, "[%s]\n", argv[i]);
        if (std::strncmp(argv[i], "exit=", 5) == 0) status = std::atoi(argv[i] + 5);
        if (argv[i][0] != '-') files.push_back(argv[i]);
    }
    std::fclose(log);
    if (status) return status;

    if (is_one_of(name, {"cct", "cctspace", "cctconv", "uncct", "patchdvi"})) {
        if (files.size() < 2) return 2;
        return copy_file(files[0], files[1]);
    }
    if (is_one_of(name, {"tex", "amstex", "pdftex", "latex", "amslatex", "pdflatex"})) {
        if (files.empty()) return 2;
        return write_tex_outputs(files.back());
    }
    return 0;
}
