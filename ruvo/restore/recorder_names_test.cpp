/*
 * Converts one small recorder text held in memory with a fixed lookup, then checks both the count
 * returned and the whole output, so that lines which must stay are verified along with those that
 * change.
 */
#include "ruvo/restore/recorder_names.h"

#include <gtest/gtest.h>

namespace ruvo {
namespace {

// Knows thesis.log but no .aux name, so the OUTPUT line of ruvotemp_thesis.log changes while the
// .aux lines stay.
bool lookup(std::string_view key, std::string& path) {
    if (key == "thesis.tex" || key == "thesis.log")
        path = std::string(key);
    else if (key == "intro.tex")
        path = "chapters/intro.tex";
    else
        return false;
    return true;
}

TEST(recorder_names, input_and_output_lines_name_the_users_files) {
    std::string out;
    // The four changes are thesis.tex, thesis.log, intro.tex before a CRLF, and intro.tex on the
    // last line, which has no newline. The PWD line stays although its path ends in a known copy's
    // name.
    EXPECT_EQ(restore_recorder_names("PWD /home/u/ruvotemp_thesis.tex\n"
                                     "INPUT /usr/share/texmf/web2c/texmf.cnf\n"
                                     "INPUT ruvotemp_thesis.tex\n"
                                     "OUTPUT ruvotemp_thesis.log\n"
                                     "INPUT ./ruvotemp_intro.tex\r\n"
                                     "INPUT ./ruvotemp_intro.aux\n"
                                     "OUTPUT ruvotemp_thesis.aux\n"
                                     "INPUTruvotemp_intro.tex\n"
                                     "INPUT ruvotemp_intro.tex",
                                     lookup, out),
              4);
    EXPECT_EQ(out,
              "PWD /home/u/ruvotemp_thesis.tex\n"
              "INPUT /usr/share/texmf/web2c/texmf.cnf\n"
              "INPUT thesis.tex\n"
              "OUTPUT thesis.log\n"
              "INPUT ./chapters/intro.tex\r\n"
              "INPUT ./ruvotemp_intro.aux\n"
              "OUTPUT ruvotemp_thesis.aux\n"
              "INPUTruvotemp_intro.tex\n"
              "INPUT chapters/intro.tex");
}

}  // namespace
}  // namespace ruvo
