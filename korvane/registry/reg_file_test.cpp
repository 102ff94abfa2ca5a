/*
 * Checks apply_reg_file by writing registration files to the temporary directory, applying them
 * and reading the registry back below a scratch key. Most checks come from one table: case_forms
 * pairs a case's index with each form it applies to, and applies_the_file imports the case's
 * setup, applies its text and compares the listed values and keys. Every file that gets written
 * has the scratch key's path put in and is applied inside a registry_transaction that ends before
 * the results are read. Separate tests cover the reported line number, a file that cannot be
 * opened, and UTF-16 text under different locales.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "korvane/platform/system.h"
#include "korvane/registry/reg_line_reader.h"
#include "korvane/registry/reg_parser.h"
#include "korvane/registry/registry.h"
#include "korvane/registry/registry_test_support.h"

namespace korvane {
namespace {

using test::stored_value;
using test::sz;

// How a case's text is written to the file.
enum class form { bytes_lf, bytes_crlf, utf16 };
const char* form_name(form f) {
    switch (f) {
        case form::bytes_lf:
            return "8-bit";
        case form::bytes_crlf:
            return "8-bit CRLF";
        case form::utf16:
            return "UTF-16";
    }
    // No enumerator gets here; the line gives the function a result after the switch, which has no
    // default.
    return "";
}

struct value_expectation {
    std::string key;  // below the scratch key; empty for the scratch key itself
    std::string name;
    // nullopt expects the value to be missing, which differs from a value without data:
    // "None"=hex(0): is expected as reg_none with an empty string.
    std::optional<stored_value> value;
};

struct key_expectation {
    std::string key;
    // Listed apart from the values because a missing value does not tell whether its key is there:
    // after `@ ="x"` under Sub the default value is expected missing, yet Sub itself must exist.
    bool exists;
};

// One .reg file: @KEY@ stands for the scratch key's path. setup, when given, is imported
// first; then text is applied in mode.
struct reg_case {
    // The cases fill these members by position, so their order matters: a case that needs only a
    // later one spells out those before it, as in `{}, "", true` to reach bytes_only.
    const char* title;
    std::string text;
    reg_file_mode mode;
    std::vector<value_expectation> values;
    std::vector<key_expectation> keys = {};
    // Written in the same form as text and required to import with result 0 before text is
    // applied.
    std::string setup = "";
    bool bytes_only = false;  // the case is about 8-bit files
    // Not to be set together with bytes_only: case_forms would then pass over all three forms and
    // the case would never run.
    bool utf16_only = false;
    // 1 for a file that must be refused. Such cases list as missing even the values on lines
    // before the refused one, since a failed file changes nothing.
    int result = 0;  // of apply_reg_file
};

// A plain literal becomes a std::string that ends at its first zero byte, so data with zeros
// inside must come as std::string(text, length).
stored_value bin(const std::string& bytes) {
    return {reg_binary, bytes};
}
// Takes the four bytes as they lie in memory. On a little-endian machine dword(1) is 01 00 00 00,
// which is why the line "Other"=hex(4):01,00,00,00 can be expected to equal it.
stored_value dword(std::uint32_t v) {
    return {reg_dword, std::string(reinterpret_cast<const char*>(&v), 4)};
}
// The bytes are in the form read back, with one byte for an ASCII unit and the terminators
// counted: hex(7):61,00,00,00,62,00,00,00,00,00 is ten bytes in the file, five units, and is
// expected as "a\0b\0\0" of length 5.
stored_value multi(const std::string& bytes) {
    return {reg_multi_sz, bytes};
}

const char* header = "Windows Registry Editor Version 5.00\n\n";

// A marker after the bracket takes the whole key, one after a value's closing quote only that
// value. On import both are without effect: the path ends at the first bracket, and what follows
// the closing quote is not looked at. So one text serves for importing, for removing, and for a
// removal that finds no keys.
const std::string two_sections = std::string(header) + R"([@KEY@\Test]--uninstall
"A"="1"

[@KEY@\Other]
"Tmp"="2"--uninstall
"Keep"="3"
)";

// Builds texts that sit exactly at a limit: a name of 16383 characters passes the check against
// reg_name_limit, while 16384 fails the import.
std::string repeat(char c, std::size_t n) {
    return std::string(n, c);
}

// n bytes "01," per continuation line of 20.
std::string hex_lines(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += "01,";
        // The second condition keeps a backslash off the last byte; with one there, the value line
        // after the data would be taken as its continuation. For n = 100000 the last index is
        // 99999, where i % 20 is 19, but i + 1 < n is false, so the list ends without a
        // continuation.
        if (i % 20 == 19 && i + 1 < n) s += "\\\n  ";
    }
    return s;
}

// Expected values are what the registry gives back, not always what the file holds:
// hex(7):61,00,00,00,62,00 is three units without an end and is expected as the four bytes
// "a\0b\0". In the case with "Trap", `"Long"="` is 8 characters, so reg_line_limit - 1 - 8 more
// fill a line of reg_line_limit - 1; a reader that cut there and went on would see the rest as a
// value line.
const std::vector<reg_case>& cases() {
    // Built on the first call and kept until the program ends, so case_forms and the tests index
    // the same list, and a reference to a case stays valid.
    static const std::vector<reg_case> all = {
        {"strings: a doubled backslash is one, a single one ends the text",
         std::string(header) + R"([@KEY@]
"Dir"="C:\\tools"
"One"="C:\tools"
"Quote"="say \"hi\""
"Na\"me"="x"
)",
         reg_file_mode::import,
         {{"", "Dir", sz("C:\\tools")},
          {"", "One", sz("C:")},
          {"", "Quote", sz("say \"hi\"")},
          {"", "Na\"me", sz("x")}}},
        {"a string without its closing quote runs to the end of the line",
         std::string(header) + "[@KEY@]\n\"Open\"=\"no closing quote\n",
         reg_file_mode::import,
         {{"", "Open", sz("no closing quote\n")}},
         {},
         "",
         true},
        {"dword values",
         std::string(header) + R"([@KEY@]
"Ten"=dword:0000000a
"Max"=dword:ffffffff
"Bad"=dword:xyz
"Empty"=dword:
"Word"=dwordy:00000001
)",
         reg_file_mode::import,
         {{"", "Ten", dword(10)},
          {"", "Max", dword(0xffffffffu)},
          {"", "Bad", std::nullopt},
          {"", "Empty", std::nullopt},
          {"", "Word", std::nullopt}}},
        {"the default value, and blanks around '=' make a line ignored",
         std::string(header) + R"([@KEY@]
@="def"
"Spaced" = "x"
"Spaced2"= "x"

[@KEY@\Sub]
@ ="x"
)",
         reg_file_mode::import,
         {{"", "", sz("def")},
          {"", "Spaced", std::nullopt},
          {"", "Spaced2", std::nullopt},
          {"Sub", "", std::nullopt}},
         {{"Sub", true}}},
        {"binary data with a continuation line",
         std::string(header) + "[@KEY@]\n\"Bin\"=hex:01,02,\\\n  03,04\n\"After\"=hex:ff\n"
                               "\"Odd\"=hex:1,2\n\"Other\"=hex(4):01,00,00,00\n\"Del\"=-\n",
         reg_file_mode::import,
         {{"", "Bin", bin("\x01\x02\x03\x04")},
          {"", "After", bin("\xff")},
          {"", "Odd", bin("\x01")},  // three characters per byte: "1,2" reads one
          {"", "Other", dword(1)},
          {"", "Del", std::nullopt}}},
        {"hex(7) and hex(2) as UTF-16 units",
         std::string(header) + R"([@KEY@]
"Multi"=hex(7):61,00,00,00,62,00,00,00,00,00
"Exp"=hex(2):25,00,41,00,25,00,00,00
"EmptyMulti"=hex(7):00,00,00,00
)",
         reg_file_mode::import,
         {{"", "Multi", multi(std::string("a\0b\0\0", 5))},
          {"", "Exp", sz("%A%", reg_expand_sz)},
          {"", "EmptyMulti", multi(std::string("\0\0", 2))}}},
        {"hex(2) and hex(7) data ending in a character get a terminator, as the registry gives "
         "them",
         std::string(header) + R"([@KEY@]
"Exp"=hex(2):25,00,41,00
"Multi"=hex(7):61,00,00,00,62,00
"MultiOne"=hex(7):61,00,00,00
"Next"="ok"
)",
         reg_file_mode::import,
         {{"", "Exp", sz("%A", reg_expand_sz)},
          {"", "Multi", multi(std::string("a\0b\0", 4))},
          {"", "MultiOne", multi(std::string("a\0", 2))},
          {"", "Next", sz("ok")}}},
        {"every other hex(N) type and empty data, whatever the line end",
         std::string(header) + R"([@KEY@]
"Q"=hex(b):01,02,03,04,05,06,07,08
"None"=hex(0):
"Bin"=hex:
"Exp"=hex(2):
"Multi"=hex(7):00,00
"Big"=hex(5):00,00,00,01
)",
         reg_file_mode::import,
         {{"", "Q", stored_value{11, "\x01\x02\x03\x04\x05\x06\x07\x08"}},
          {"", "None", stored_value{reg_none, ""}},
          {"", "Bin", bin("")},
          {"", "Exp", stored_value{reg_expand_sz, ""}},
          {"", "Multi", multi(std::string("\0", 1))},
          {"", "Big", stored_value{5, std::string("\0\0\0\x01", 4)}}}},
        {"value lines before the first section and after a broken header are ignored",
         std::string(header) + R"("Early"="x"
[@KEY@]
"In"="1"
[@KEY@\Broken
"Lost"="x"
)",
         reg_file_mode::import,
         {{"", "Early", std::nullopt}, {"", "In", sz("1")}, {"", "Lost", std::nullopt}},
         {{"Broken", false}}},
        {"import of the removal example creates both keys and writes every value",
         two_sections,
         reg_file_mode::import,
         {{"Test", "A", sz("1")}, {"Other", "Tmp", sz("2")}, {"Other", "Keep", sz("3")}}},
        {"removal deletes the marked key and value and keeps the rest",
         two_sections,
         reg_file_mode::remove,
         {{"Other", "Tmp", std::nullopt}, {"Other", "Keep", sz("3")}},
         {{"Test", false}, {"Test\\Deep", false}, {"Other", true}},
         two_sections + "[@KEY@\\Test\\Deep]\n\"D\"=\"4\"\n"},
        {"removal never creates a section's key",
         two_sections,
         reg_file_mode::remove,
         {},
         {{"Test", false}, {"Other", false}}},
        {"removal markers of strings, dword and hex values",
         std::string(header) + R"([@KEY@]
"Literal"="--uninstall"
"Str"="x" --uninstall
"Dw"=dword:00000001--uninstall
"Bin"=hex:01,02--uninstall
"Plain"=hex:01,02
)",
         reg_file_mode::remove,
         {{"", "Literal", sz("--uninstall")},
          {"", "Str", std::nullopt},
          {"", "Dw", std::nullopt},
          {"", "Bin", std::nullopt},
          {"", "Plain", bin("\x01\x02")}},
         {},
         std::string(header) + R"([@KEY@]
"Literal"="--uninstall"
"Str"="x"
"Dw"=dword:00000001
"Bin"=hex:01,02
"Plain"=hex:01,02
)"},
        {"import ignores the removal markers",
         std::string(header) + R"([@KEY@\Marked]--uninstall
"A"="1"--uninstall
"B"=hex:01,02--uninstall
)",
         reg_file_mode::import,
         {{"Marked", "A", sz("1")}, {"Marked", "B", bin("\x01\x02")}}},
        {"value names of up to 16383 characters",
         std::string(header) + "[@KEY@]\n\"" + repeat('n', 513) + "\"=\"x\"\n\"" +
             repeat('m', 16383) + "\"=\"y\"\n\"Next\"=\"ok\"\n",
         reg_file_mode::import,
         {{"", repeat('n', 513), sz("x")},
          {"", repeat('m', 16383), sz("y")},
          {"", "Next", sz("ok")}}},
        {"a longer value name fails the import, which changes nothing",
         std::string(header) + "[@KEY@\\New]\n\"First\"=\"1\"\n\"" + repeat('n', 16384) +
             "\"=\"x\"\n\"Next\"=\"ok\"\n",
         reg_file_mode::import,
         {{"New", "First", std::nullopt}, {"New", "Next", std::nullopt}},
         {{"New", false}},
         "",
         false,
         false,
         1},
        {"string data past the old 32767-byte buffer imports whole",
         std::string(header) + "[@KEY@]\n\"Big\"=\"" + repeat('s', 40000) + "\"\n\"Next\"=\"ok\"\n",
         reg_file_mode::import,
         {{"", "Big", sz(repeat('s', 40000))}, {"", "Next", sz("ok")}}},
        {"the longest string the data buffer holds imports from either form",
         std::string(header) + "[@KEY@]\n\"U\"=\"" + repeat('u', 32766) + "\"\n\"Next\"=\"ok\"\n",
         reg_file_mode::import,
         {{"", "U", sz(repeat('u', 32766))}, {"", "Next", sz("ok")}}},
        {"hex data past the old 32767-byte buffer imports whole",
         std::string(header) + "[@KEY@]\n\"Big\"=hex:" + hex_lines(100000) + "\n\"Next\"=\"ok\"\n",
         reg_file_mode::import,
         {{"", "Big", bin(repeat('\x01', 100000))}, {"", "Next", sz("ok")}}},
        {"a line longer than the line limit fails the import, which changes nothing",
         std::string(header) + "[@KEY@\\New]\n\"First\"=\"1\"\n\"Long\"=\"" +
             repeat('x', reg_line_limit) + "\"\n\"Next\"=\"ok\"\n",
         reg_file_mode::import,
         {{"New", "First", std::nullopt},
          {"New", "Long", std::nullopt},
          {"New", "Next", std::nullopt}},
         {{"New", false}},
         "",
         true,
         false,
         1},
        {"the rest of a long line is not read as a line of its own",
         std::string(header) + "[@KEY@]\n\"Long\"=\"" + repeat('x', reg_line_limit - 1 - 8) +
             "\"Trap\"=\"bad\"\n\"Next\"=\"ok\"\n",
         reg_file_mode::import,
         {{"", "Long", std::nullopt}, {"", "Trap", std::nullopt}, {"", "Next", std::nullopt}},
         {},
         "",
         true,
         false,
         1},
        {"a long line fails a removal too, which then deletes nothing",
         std::string(header) + "[@KEY@]\n\"A\"=\"1\"--uninstall\n\"Long\"=\"" +
             repeat('x', reg_line_limit) + "\"\n",
         reg_file_mode::remove,
         {{"", "A", sz("1")}},
         {},
         std::string(header) + "[@KEY@]\n\"A\"=\"1\"\n",
         true,
         false,
         1},
        {"a key the registry refuses fails the import, which changes nothing",
         std::string(header) +
             "[@KEY@]\n\"Keep\"=\"new\"\n\"Gone\"=-\n\"Added\"=\"a\"\n"
             "[@KEY@\\New]\n\"First\"=\"1\"\n[@KEY@\\New\\Deeper\\Deepest]\n"
             "\"D\"=\"2\"\n[@KEY@\\New\\Side]\n[@KEY@\\Old\\Below]\n\"B\"=\"3\"\n\n"
             "[HKEY_PERFORMANCE_DATA\\Refused]\n\"V\"=\"2\"\n",
         reg_file_mode::import,
         {{"", "Keep", sz("old")},
          {"", "Gone", sz("here")},
          {"", "Added", std::nullopt},
          {"New", "First", std::nullopt},
          {"Old", "O", sz("o")},
          {"Old\\Below", "B", std::nullopt}},
         {{"New", false}, {"Old", true}, {"Old\\Below", false}},
         std::string(header) + "[@KEY@]\n\"Keep\"=\"old\"\n\"Gone\"=\"here\"\n[@KEY@\\Old]\n"
                               "\"O\"=\"o\"\n",
         false,
         false,
         1},
        {"[-KEY] deletes the key with everything below it; \"name\"=- deletes a value",
         std::string(header) + "[-@KEY@\\Gone]\n\"Lost\"=\"x\"\n\n[@KEY@]\n\"Del\"=-\n"
                               "@=-\n\"Keep\"=\"k\"\n",
         reg_file_mode::import,
         {{"", "Del", std::nullopt}, {"", "", std::nullopt}, {"", "Keep", sz("k")}},
         {{"Gone", false}, {"Gone\\Deep", false}, {"", true}},
         std::string(header) +
             "[@KEY@\\Gone\\Deep]\n\"D\"=\"4\"\n[@KEY@]\n\"Del\"=\"1\"\n@=\"d\"\n"},
        {"a removal passes over [-KEY] and never reads it as another key",
         std::string(header) + "[-@KEY@\\Stay]\n\"V\"=\"1\"--uninstall\n",
         reg_file_mode::remove,
         {{"Stay", "V", sz("1")}},
         {{"Stay", true}},
         std::string(header) + "[@KEY@\\Stay]\n\"V\"=\"1\"\n"},
        {"the removal marker at the end of a hex value's last line",
         std::string(header) + "[@KEY@]\n\"Bin\"=hex:01,02,\\\n  03,04,\\\n  05--uninstall\n"
                               "\"Exp\"=hex(2):25,00,\\\n  00,00 --uninstall\n"
                               "\"Keep\"=hex:01,\\\n  02\n\"After\"=\"a\" --uninstall\n",
         reg_file_mode::remove,
         {{"", "Bin", std::nullopt},
          {"", "Exp", std::nullopt},
          {"", "Keep", bin("\x01\x02")},
          {"", "After", std::nullopt}},
         {},
         std::string(header) + "[@KEY@]\n\"Bin\"=hex:01\n\"Exp\"=hex(2):25,00,00,00\n"
                               "\"Keep\"=hex:01,02\n\"After\"=\"a\"\n"},
        {"REGEDIT4 files hold hex(2) and hex(7) data as code-page bytes",
         "REGEDIT4\n\n[@KEY@]\n\"Exp\"=hex(2):25,41,25,00\n"
         "\"Multi\"=hex(7):61,00,62,63,00,00\n\"NoEnd\"=hex(2):25,41\n",
         reg_file_mode::import,
         {{"", "Exp", sz("%A%", reg_expand_sz)},
          {"", "Multi", multi(std::string("a\0bc\0\0", 6))},
          {"", "NoEnd", sz("%A", reg_expand_sz)}},
         {},
         "",
         true},
        {"a UTF-16 last line without a line feed is applied",
         std::string(header) + "[@KEY@]\n\"First\"=\"1\"\n\"Last\"=\"2\"",
         reg_file_mode::import,
         {{"", "First", sz("1")}, {"", "Last", sz("2")}},
         {},
         "",
         false,
         true},
        {"an 8-bit last line without a line feed is applied",
         std::string(header) + "[@KEY@]\n\"First\"=\"1\"\n\"Last\"=\"2\"",
         reg_file_mode::import,
         {{"", "First", sz("1")}, {"", "Last", sz("2")}},
         {},
         "",
         true},
        {"an empty file", "", reg_file_mode::import, {}, {{"", false}}},
        {"[-KEY] alone deletes only that key: its parent's values and its siblings stay",
         std::string(header) + "[-@KEY@\\Gone]\n",
         reg_file_mode::import,
         {{"", "", sz("parent")},
          {"", "Keep", sz("k")},
          {"Sibling", "S", sz("s")},
          {"GoneToo", "T", sz("t")}},
         {{"Gone", false}, {"Gone\\Deep", false}, {"", true}, {"Sibling", true}},
         std::string(header) +
             "[@KEY@]\n@=\"parent\"\n\"Keep\"=\"k\"\n[@KEY@\\Gone\\Deep]\n\"D\"=\"4\"\n"
             "[@KEY@\\Sibling]\n\"S\"=\"s\"\n[@KEY@\\GoneToo]\n\"T\"=\"t\"\n"},
    };
    return all;
}

// The search goes on behind the inserted text. With "\n" replaced by "\r\n", "a\nb" is matched at
// 1 and searched again from 3; starting again at 1 would find the same line feed without end. from
// must not be empty, since an empty text is found at every position and the loop would not stop.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The file as regedit would write it in that form; the texts are ASCII.
std::string encode(const std::string& text, form f) {
    if (f == form::bytes_lf) return text;
    // Line ends are changed while the text still has one byte per character; after the widening
    // below, "\n" would need a two-byte search.
    const std::string crlf = replace_all(text, "\n", "\r\n");
    if (f == form::bytes_crlf) return crlf;
    // The byte order mark, low byte first, is what makes the reader take the file as UTF-16. An
    // empty text in this form is therefore a file of two bytes, not of none.
    std::string out = "\xff\xfe";
    for (char c : crlf) {
        // An ASCII character is its own low byte with a zero high byte, so 'A' becomes 41 00. A
        // character outside ASCII would come out wrong, so apply_with_chinese puts its unit in
        // after this step.
        out += c;
        out += '\0';
    }
    return out;
}

// TEST_F tests use this fixture as well as the TEST_P one. They run without a parameter, so
// GetParam may be called only in applies_the_file, not in the fixture's own methods.
class reg_file_test : public test::scratch_key_test,
                      public ::testing::WithParamInterface<std::tuple<std::size_t, form>> {
  protected:
    void TearDown() override {
        std::error_code ec;
        // file_ is still empty when a test wrote nothing, as after a skip. With ec given, a failed
        // removal is not thrown, so the scratch key is still cleaned up below.
        if (!file_.empty()) std::filesystem::remove(file_, ec);
        scratch_key_test::TearDown();
    }

    // A second call in the same test reuses the file name and replaces the contents, so a setup
    // and its text can follow one another. problem_ describes the latest call only.
    int apply(const std::string& text, form f, reg_file_mode mode) {
        file_ = (std::filesystem::temp_directory_path() /
                 ("korvane-reg-" + subkey_.substr(subkey_.rfind('\\') + 1) + ".reg"))
                    .string();
        // The stream is a temporary that closes at the end of this statement, so the whole file is
        // written before apply_reg_file opens it. Binary mode keeps the line ends and zero bytes
        // exactly as encode made them.
        std::ofstream(file_, std::ios::binary) << encode(replace_all(text, "@KEY@", path_), f);
        // Destroyed after the result has been computed but before the caller goes on, so the
        // checks see the registry after the transaction has ended.
        registry_transaction transaction;  // as the operation word runs it
        return apply_reg_file(file_.c_str(), mode, &problem_);
    }

    std::string file_;
    reg_file_problem problem_;
};

TEST_P(reg_file_test, applies_the_file) {
    const auto [index, f] = GetParam();
    const reg_case& c = cases()[index];
    SCOPED_TRACE(std::string(c.title) + ", " + form_name(f));
    if (!c.setup.empty()) {
        // The setup runs in a transaction of its own. A refused text therefore undoes only its own
        // changes: in the case of the refused key, "Keep" must still be "old" afterwards. ASSERT
        // stops here because the later checks mean nothing without the setup.
        ASSERT_EQ(apply(c.setup, f, reg_file_mode::import), 0);
    }
    ASSERT_EQ(apply(c.text, f, c.mode), c.result);
    for (const auto& v : c.values) {
        // Every listed value is checked even after a mismatch. The name is cut in the message
        // because some cases use names of up to 16383 characters.
        EXPECT_EQ(stored(key(v.key), v.name.c_str()), v.value)
            << "value " << v.name.substr(0, 40) << " of key " << v.key;
    }
    for (const auto& k : c.keys) {
        // An empty key is the scratch key itself. The empty file's case expects it to be missing,
        // so nothing may create it before the file is applied.
        EXPECT_EQ(key_exists(key(k.key)), k.exists) << "key " << k.key;
    }
}

std::string case_name(const ::testing::TestParamInfo<std::tuple<std::size_t, form>>& info) {
    // In the order of form's enumerators, which index it; a new form needs its entry here.
    // googletest takes only letters, digits and underscores in these names, so the title cannot
    // serve: the first case in UTF-16 is case0_utf16. Putting a case in the middle of the table
    // renumbers those after it.
    const char* suffix[] = {"lf", "crlf", "utf16"};
    return "case" + std::to_string(std::get<0>(info.param)) + "_" +
           suffix[static_cast<int>(std::get<1>(info.param))];
}

// Every case in every form it applies to.
std::vector<std::tuple<std::size_t, form>> case_forms() {
    std::vector<std::tuple<std::size_t, form>> all;
    for (std::size_t i = 0; i < cases().size(); ++i) {
        for (form f : {form::bytes_lf, form::bytes_crlf, form::utf16}) {
            // A case with neither flag gives three tests, a bytes_only one two, and a utf16_only
            // one a single test.
            if (cases()[i].bytes_only && f == form::utf16) continue;
            if (cases()[i].utf16_only && f != form::utf16) continue;
            all.emplace_back(i, f);
        }
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(files, reg_file_test, ::testing::ValuesIn(case_forms()), case_name);

TEST(apply_reg_file, a_file_that_cannot_be_opened_gives_one) {
    // No transaction is needed here: apply_reg_file returns before it reaches the registry when
    // the file does not open.
    EXPECT_EQ(apply_reg_file("no/such/dir/file.reg", reg_file_mode::import), 1);
    EXPECT_EQ(apply_reg_file("no/such/dir/file.reg", reg_file_mode::remove), 1);
}

TEST_F(reg_file_test, says_which_line_kept_the_file_from_being_applied) {
    const std::string text = std::string(header) +
                             "[@KEY@]\n\"A\"=\"1\"\n\"B\"=hex:01,\\\n  02\n\"" +
                             repeat('n', 16384) + "\"=\"x\"\n\"C\"=\"3\"\n";
    for (form f : {form::bytes_lf, form::bytes_crlf, form::utf16}) {
        SCOPED_TRACE(form_name(f));
        EXPECT_EQ(apply(text, f, reg_file_mode::import), 1);
        EXPECT_EQ(problem_.line, 7) << "the continuation line counts";
        EXPECT_NE(problem_.reason.find("longer than 16383 characters"), std::string::npos)
            << problem_.reason;
        // "A" stands before the faulty line, and its absence shows that nothing of the file was
        // kept. It also leaves the scratch key without values for the next form.
        EXPECT_EQ(stored(key(), "A"), std::nullopt);
    }
    EXPECT_EQ(apply(std::string(header) + "[@KEY@]\n\"A\"=\"1\"\n", form::bytes_lf,
                    reg_file_mode::import),
              0);
    EXPECT_EQ(problem_.line, 0);
}

// Locale-dependent conversion of UTF-16 files.
class reg_file_locale_test : public reg_file_test {
  protected:
    void SetUp() override {
        reg_file_test::SetUp();
        // A null locale only asks for the current one. The answer is copied into a string because
        // a later setlocale call may overwrite the text it points to.
        saved_ = std::setlocale(LC_ALL, nullptr);
    }
    void TearDown() override {
        // The locale belongs to the whole process, so it is put back here, where a failed ASSERT
        // or a skip gets too; otherwise later tests would run under it.
        std::setlocale(LC_ALL, saved_.c_str());
        reg_file_test::TearDown();
    }

    // The UTF-16 file of a text whose one non-ASCII unit, in place of '#', is U+4E2D (or
    // the unit given).
    int apply_with_chinese(const std::string& text, reg_file_mode mode,
                           const char* unit = "\x2d\x4e") {
        std::string ascii = encode(replace_all(text, "@KEY@", path_), form::utf16);
        // The mark is '#' as encode leaves it, 23 00. The length is given because the literal
        // alone would end before the zero byte.
        const std::string mark = std::string("#\0", 2);
        const std::size_t at = ascii.find(mark);
        // Copies exactly two bytes instead of reading up to a zero, since the lone surrogate's
        // unit, 00 d8, begins with one. Only the first '#' in the text is replaced.
        if (at != std::string::npos) ascii.replace(at, 2, unit, 2);
        file_ = (std::filesystem::temp_directory_path() /
                 ("korvane-reg-" + subkey_.substr(subkey_.rfind('\\') + 1) + ".reg"))
                    .string();
        std::ofstream(file_, std::ios::binary) << ascii;
        registry_transaction transaction;  // as the operation word runs it
        return apply_reg_file(file_.c_str(), mode);
    }

    std::string saved_;
};

TEST_F(reg_file_locale_test, converts_utf16_lines_to_the_code_page_of_the_locale) {
    std::string expected;
    // setlocale returns null and changes nothing when a locale is not installed, so the names can
    // be tried in turn. The bytes expected here are U+4E2D in UTF-8.
    if (std::setlocale(LC_ALL, "C.UTF-8")) {
        expected = "\xe4\xb8\xad";
    } else if (std::setlocale(LC_ALL, "chinese-simplified")) {
        // Read back in the program's own form (UTF-8 on Windows).
        ASSERT_TRUE(code_page_to_program_text("\xd6\xd0", 2, expected));
    } else {
        GTEST_SKIP() << "no locale with the character";
    }
    // The character arrives by two ways: in "Name" as text of the line, which is written through
    // set_string_value, and in "Exp" as the bytes 2d,4e, which are stored raw. Both must read back
    // as the same text.
    ASSERT_EQ(apply_with_chinese(std::string(header) + "[@KEY@]\n\"Name\"=\"#\"\n"
                                                       "\"Exp\"=hex(2):2d,4e,00,00\n",
                                 reg_file_mode::import),
              0);
    EXPECT_EQ(stored(key(), "Name"), sz(expected));
    EXPECT_EQ(stored(key(), "Exp"), sz(expected, reg_expand_sz));
}

// The text of a UTF-16 file reaches the registry through no code page: whatever the
// locale, the registry takes it as it is (the embedded store keeps it as UTF-16, as Windows
// does).
TEST_F(reg_file_locale_test, a_text_the_locale_lacks_still_reaches_the_registry) {
    ASSERT_TRUE(std::setlocale(LC_ALL, "C"));
    ASSERT_EQ(apply_with_chinese(std::string(header) +
                                     "[@KEY@]\n\"Before\"=\"1\"\n\"Bad\"=\"#\"\n\"After\"=\"2\"\n",
                                 reg_file_mode::import),
              0);
    EXPECT_EQ(stored(key(), "Before"), sz("1"));
    // Asks only that the value is there; how its text reads back under the "C" locale is not
    // compared.
    EXPECT_TRUE(stored(key(), "Bad"));
    EXPECT_EQ(stored(key(), "After"), sz("2"));
}

TEST_F(reg_file_locale_test, a_lone_surrogate_fails_the_import_which_changes_nothing) {
    // 00 d8 is the unit D800, a high surrogate, and the closing quote after it is no low one, so
    // the line is not valid UTF-16. "Before" stands ahead of that line and must be missing all the
    // same.
    ASSERT_EQ(apply_with_chinese(std::string(header) +
                                     "[@KEY@]\n\"Before\"=\"1\"\n\"Bad\"=\"#\"\n\"After\"=\"2\"\n",
                                 reg_file_mode::import, "\x00\xd8"),
              1);
    EXPECT_EQ(stored(key(), "Before"), std::nullopt);
    EXPECT_EQ(stored(key(), "After"), std::nullopt);
}

}  // namespace
}  // namespace korvane
