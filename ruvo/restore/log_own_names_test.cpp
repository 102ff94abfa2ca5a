/*
 * Runs single log lines through restore_log_own_names and compares each with the text expected.
 * One sorted map of user files and copy names serves all the rows, which cover class and package
 * lines, output lines with and without quotes, and lines that must come back unchanged.
 */
#include "ruvo/restore/log_own_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ruvo/machinery/file_names.h"

namespace ruvo {
namespace {

TEST(restore_log_own_names, classes_packages_and_outputs) {
    std::vector<fnmap_entry> map = {
        {"thesis.tex", "thesis.tex"},
        {"PhDThesisPSnPDF.cls", "PhDThesisPSnPDF.cls"},
        {"mine.sty", "mine.sty"},
        {"lib/defs.sty", "defs-5fc88581.sty"},
    };
    // The map is sorted once here, before its pointer and count go to restore_log_own_names for
    // every row.
    sort_fnmap(map);
    // "defs-5fc88581" comes back as "defs", without the folder and extension of lib/defs.sty. "my
    // thesis" has no map entry, yet its output lines are restored. "mine" is in the map only as a
    // .sty, so a Document Class line naming it stays.
    struct {
        const char* line;
        const char* restored;
    } cases[] = {
        {"Document Class: ruvotemp_PhDThesisPSnPDF 2020/01/01 v2\n",
         "Document Class: PhDThesisPSnPDF 2020/01/01 v2\n"},
        {"Package: ruvotemp_mine 2020/05/01 v1.2 my package\n",
         "Package: mine 2020/05/01 v1.2 my package\n"},
        {"Package: ruvotemp_defs-5fc88581 2021/01/01\n", "Package: defs 2021/01/01\n"},
        {"Output written on ruvotemp_thesis.pdf (1 page, 5709 bytes).\n",
         "Output written on thesis.pdf (1 page, 5709 bytes).\n"},
        {"Transcript written on ruvotemp_thesis.log.\n", "Transcript written on thesis.log.\n"},
        {"Output written on \"ruvotemp_my thesis.pdf\" (1 page, 65114 bytes).\n",
         "Output written on \"my thesis.pdf\" (1 page, 65114 bytes).\n"},
        {"Transcript written on \"ruvotemp_my thesis.log\".\n",
         "Transcript written on \"my thesis.log\".\n"},
        // Not a local file of the map; not at the start of the line.
        {"Package: ruvotemp_other 2020/01/01\n", "Package: ruvotemp_other 2020/01/01\n"},
        {"Document Class: ruvotemp_mine\n", "Document Class: ruvotemp_mine\n"},
        {"See Package: ruvotemp_mine\n", "See Package: ruvotemp_mine\n"},
    };
    for (const auto& c : cases) {
        // The call edits its argument in place, so each row works on its own copy of the literal.
        std::string line = c.line;
        restore_log_own_names(line, map.data(), map.size());
        EXPECT_EQ(line, c.restored);
    }
}

}  // namespace
}  // namespace ruvo
