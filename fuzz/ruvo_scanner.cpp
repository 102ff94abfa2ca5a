// The source scanner on any document: the input is the source, scanned as a .tex and as a
// .ctx document. A few files that documents name exist beside it, so that names are both
// found and missed. The list file is read by the next level and its names end up in the
// command lines of the CCT tools, so every line must be a safe name or a marker; read back, it
// gives whole pairs.
#include <cstdio>
#include <string>

#include "fuzz/fuzz_input.h"
#include "ruvo/machinery/world.h"
#include "ruvo/preprocess/list_file.h"
#include "ruvo/preprocess/scanner.h"

namespace {

std::FILE* copy_sink = nullptr;

bool is_marker(const std::string& line) {
    return line == "<nop>" || line == "<copy>";
}

void check_list(const char* list_path) {
    std::string list = fuzz::read_file(list_path);
    if (list.empty()) return;
    if (list.back() != '\n') fuzz::fail("list file does not end with a line end");
    list.pop_back();
    std::vector<std::string> lines = fuzz::split(list, '\n');
    if (lines.size() % 2 != 0) fuzz::fail("list file holds an odd number of lines");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty()) fuzz::fail("list file holds an empty line");
        if (i % 2 == 1 && is_marker(line)) continue;
        if (line.find_first_of(std::string_view("`|<>\"\r\0", 7)) != std::string::npos)
            fuzz::fail("list file holds a name with a character unsafe on a command line");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (const char* name : {"chap1.tex", "pic.eps", "defs.sty", "book.cls", "a b.tex"})
        fuzz::write_file(name, "x\n");
    copy_sink = std::fopen("/dev/null", "wb");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::write_file("doc.tex", fuzz::as_text(data, size));
    for (bool ctx : {false, true}) {
        if (ruvo::scan_source(ruvo::system_world(), "doc.tex", "doc.tex.lst", ctx, copy_sink) != 0)
            fuzz::fail("scan_source could not read its source or create its list");
        check_list("doc.tex.lst");
        // The next level reads the list back; every pair it finds was written as one.
        std::vector<ruvo::list_pair> pairs;
        ruvo::read_list_file(ruvo::system_world(), "doc.tex.lst", ruvo::xref_first_line_limit,
                             pairs);
        for (const ruvo::list_pair& pair : pairs)
            if (pair.file.empty() || pair.temp.empty()) fuzz::fail("list pair with an empty line");
    }
    return 0;
}
