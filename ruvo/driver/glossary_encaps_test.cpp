/*
 * Feeds built \glossaryentry lines to resolve_encap_clashes and compares the whole output text,
 * then tries reports_multiple_encaps on one transcript with the warning and one without. Two
 * builders make both the inputs and the expected texts, so a case varies just in label, format,
 * location, counter or range sign. Since whole texts are compared, the order of the kept lines
 * counts too.
 */
#include "ruvo/driver/glossary_encaps.h"

#include <gtest/gtest.h>

#include <string>

namespace ruvo {
namespace {

// For ("ksvm", "textbf", "3") this gives
// \glossaryentry{ksvm?\glossentry{ksvm}|setentrycounter[]{page}"\textbf}{3} with a line end, so
// entries can be joined into an input with plus.
std::string entry(const char* label, const char* format, const char* location,
                  const char* counter = "page") {
    return std::string("\\glossaryentry{") + label + "?\\glossentry{" + label +
           "}|setentrycounter[]{" + counter + "}\"\\" + format + "}{" + location + "}\n";
}

// `open` is '(' or ')' and stands right after the bar. The format is the default one, so against a
// plain default entry the range sign alone decides.
std::string range(const char* label, char open, const char* location) {
    return std::string("\\glossaryentry{") + label + "?\\glossentry{" + label + "}|" + open +
           "setentrycounter[]{page}\"\\glsnumberformat}{" + location + "}\n";
}

TEST(glossary_encaps, conflicts_resolved_as_makeglossaries_resolves_them) {
    std::string plain = entry("ksvm", "glsnumberformat", "3");
    std::string bold = entry("ksvm", "textbf", "3");
    std::string ignore = entry("ksvm", "glsignore", "3");
    struct {
        const char* what;
        std::string input, repaired;
    } cases[] = {
        {"another format wins over the default", plain + bold + plain, bold},
        {"of two other formats the later wins", bold + entry("ksvm", "emph", "3"),
         entry("ksvm", "emph", "3")},
        {"glsignore never wins", bold + ignore, bold},
        {"glsignore loses to a later format", ignore + plain, plain},
        {"a range wins", plain + range("ksvm", '(', "3"), range("ksvm", '(', "3")},
        {"two ranges both stay", range("ksvm", '(', "3") + range("ksvm", ')', "3"),
         range("ksvm", '(', "3") + range("ksvm", ')', "3")},
        {"other locations, labels and counters are no conflict",
         plain + entry("ksvm", "textbf", "4") + entry("svm", "textbf", "3") +
             entry("ksvm", "textbf", "3", "section"),
         plain + entry("ksvm", "textbf", "4") + entry("svm", "textbf", "3") +
             entry("ksvm", "textbf", "3", "section")},
    };
    for (const auto& c : cases) {
        std::string repaired;
        EXPECT_TRUE(resolve_encap_clashes(c.input, repaired)) << c.what;
        EXPECT_EQ(repaired, c.repaired) << c.what;
    }
    // The readable line comes first, so the empty result shows that a later bad line also discards
    // what was read before it.
    std::string repaired;
    EXPECT_FALSE(resolve_encap_clashes(plain + "\\indexentry{a}{1}\n", repaired));
    EXPECT_EQ(repaired, "");
}

TEST(glossary_encaps, transcript_warning) {
    EXPECT_TRUE(reports_multiple_encaps(
        "## Warning (input = doc.acn, line = 2; output = doc.acr, line = 5):\n"
        "   -- Conflicting entries: multiple encaps for the same page under same key.\n"));
    EXPECT_FALSE(reports_multiple_encaps("done (7 lines written, 0 warnings).\n"));
}

}  // namespace
}  // namespace ruvo
