/*
 * Feeds written paths to restore_written_path and checks the result flag and the output string
 * together. The lookup holds relative and absolute user paths, so the rows show when the written
 * folder is kept and when it is dropped.
 */
#include "ruvo/restore/temp_paths.h"

#include <gtest/gtest.h>

#include <map>

namespace ruvo {
namespace {

bool lookup(std::string_view key, std::string& path) {
    // The transparent comparator std::less<> lets find take the string_view key without building a
    // string.
    static const std::map<std::string, std::string, std::less<>> map = {
        {"thesis.tex", "thesis.tex"},
        {"intro.tex", "chapters/intro.tex"},
        {"final words.tex", "chapters/final words.tex"},
        {"defs.sty", "/opt/common/defs.sty"},
        {"win.sty", "C:\\tex\\win.sty"},
    };
    auto it = map.find(key);
    if (it == map.end()) return false;
    path = it->second;
    return true;
}

// Backslashes in the written folder stay beside the slash of the user's path. The prefix must
// match in case, "./ruvotemp_" leaves an empty key that the map lacks, and in
// "ruvotemp_intro.tex/x.tex" the last name is x.tex.
TEST(restore_written_path, keeps_the_folder_form_that_tex_wrote) {
    struct row {
        const char* written;
        const char* restored;  // nullptr: not a temporary copy
    } rows[] = {
        {"/home/u/doc/./ruvotemp_thesis.tex", "/home/u/doc/./thesis.tex"},
        {"/home/u/doc/./ruvotemp_intro.tex", "/home/u/doc/./chapters/intro.tex"},
        {"./ruvotemp_intro.tex", "./chapters/intro.tex"},
        {"ruvotemp_intro.tex", "chapters/intro.tex"},
        {"C:\\doc\\.\\ruvotemp_intro.tex", "C:\\doc\\.\\chapters/intro.tex"},
        {"./ruvotemp_final words.tex", "./chapters/final words.tex"},
        {"/home/u/doc/./ruvotemp_defs.sty", "/opt/common/defs.sty"},
        {"./ruvotemp_win.sty", "C:\\tex\\win.sty"},
        {"./ruvotemp_thesis.aux", nullptr},
        {"./ruvotemp_", nullptr},
        {"./RUVOTEMP_intro.tex", nullptr},
        {"/usr/share/texlive/report.cls", nullptr},
        {"ruvotemp_intro.tex/x.tex", nullptr},
        {"", nullptr},
    };
    for (const row& r : rows) {
        // The marker text shows that a refused path leaves the output string alone.
        std::string out = "untouched";
        bool found = restore_written_path(r.written, lookup, out);
        EXPECT_EQ(found, r.restored != nullptr) << r.written;
        EXPECT_EQ(out, r.restored ? r.restored : "untouched") << r.written;
    }
}

}  // namespace
}  // namespace ruvo
