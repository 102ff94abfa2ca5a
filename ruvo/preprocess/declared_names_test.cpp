#include "ruvo/preprocess/declared_names.h"

#include <gtest/gtest.h>

#include <string>

namespace ruvo {
namespace {

// The copy of a local package or class carries, on its first line, what makes LaTeX know it
// by the user's name too; other files and copies of the same name get nothing.
TEST(declared_name_prologue, only_for_renamed_classes_and_packages) {
    std::string sty = declared_name_prologue("mine.sty", "ruvotemp_mine.sty");
    EXPECT_NE(sty.find("\\detokenize{ruvotemp_mine}"), std::string::npos);
    EXPECT_NE(sty.find("\\csname AtEndOfPackage\\endcsname{"), std::string::npos);
    EXPECT_NE(sty.find("\\csname ver@mine.sty\\expandafter\\endcsname\\csname "
                       "ver@ruvotemp_mine.sty\\endcsname"),
              std::string::npos);
    EXPECT_NE(sty.find("\\csname opt@mine.sty"), std::string::npos);
    EXPECT_EQ(sty.find('\n'), std::string::npos);  // the line numbers stay
    std::string cls = declared_name_prologue("lib/Thesis.cls", "ruvotemp_Thesis-5fc88581.cls");
    EXPECT_NE(cls.find("\\csname AtEndOfClass\\endcsname{"), std::string::npos);
    EXPECT_NE(cls.find("ver@Thesis.cls\\expandafter\\endcsname\\csname "
                       "ver@ruvotemp_Thesis-5fc88581.cls"),
              std::string::npos);
    EXPECT_EQ(declared_name_prologue("chap.tex", "ruvotemp_chap.tex"), "");
    EXPECT_EQ(declared_name_prologue("mine.sty", "mine.sty"), "");
    EXPECT_EQ(declared_name_prologue("my}pkg.sty", "ruvotemp_my}pkg.sty"), "");
}

}  // namespace
}  // namespace ruvo
