// Stands in for each outside program of a ruvo build and records how it was called, so that
// the command lines of a build can be compared between the native and the Windows build.
// Copied under the program's name (latex, cctspace, dvips, ...; with .exe on Windows) into a
// folder first on PATH. Each call appends to recorder.log in the current folder:
//   NAME                the program's own name, lower case, without folder and ".exe"
//   [ARGUMENT]          one line per argument after argument zero, as received
// and then does the least the build relies on: the CCT tools, uncct and patchdvi copy the
// first file named to the second (options, beginning with '-', are passed over); a TeX
// format writes NAME.log, in which TeX names the file it read, and NAME.aux beside its input
// NAME.tex, the same on every run (so a first build takes two runs); a DVI format also
// writes NAME.dvi, one empty page, as TeX does when it succeeds.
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

// The smallest complete DVI file: preamble, one empty page, postamble.
int write_dvi(const std::string& name) {
    const unsigned char head[] = {247,  2,    0x01, 0x83, 0x92, 0xc0, 0x1c, 0x3b,
                                  0x00, 0x00, 0x00, 0x00, 0x03, 0xe8, 0};
    std::vector<unsigned char> dvi(head, head + sizeof head);
    dvi.push_back(139);              // bop at 15
    dvi.insert(dvi.end(), 40, 0);    // c0..c9
    dvi.insert(dvi.end(), 4, 0xff);  // no previous page
    dvi.push_back(140);              // eop
    dvi.push_back(248);              // post at 61
    const unsigned char post[] = {0,    0,    0,    15,   0x01, 0x83, 0x92, 0xc0, 0x1c, 0x3b,
                                  0x00, 0x00, 0x00, 0x00, 0x03, 0xe8, 0,    0,    0,    0,
                                  0,    0,    0,    0,    0,    0,    0,    1};
    dvi.insert(dvi.end(), post, post + sizeof post);
    const unsigned char tail[] = {249, 0, 0, 0, 61, 2, 223, 223, 223, 223};
    dvi.insert(dvi.end(), tail, tail + sizeof tail);
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) return 7;
    std::fwrite(dvi.data(), 1, dvi.size(), f);
    return std::fclose(f) == 0 ? 0 : 7;
}

// A TeX run: NAME.log and NAME.aux beside the input NAME.tex.
int write_tex_outputs(const std::string& input, bool dvi) {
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
    if (std::fclose(aux) != 0) return 6;
    return dvi ? write_dvi(base + ".dvi") : 0;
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
        return write_tex_outputs(files.back(), !is_one_of(name, {"pdftex", "pdflatex"}));
    }
    return 0;
}
