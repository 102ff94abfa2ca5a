/*
 * Checks how a command line is split, echoed, run and turned into a result. The first tests call
 * the text and number functions directly and start no program. The later ones run the helper
 * argrec in a scratch folder and read back its log, which shows the arguments as a real program
 * receives them. Cases that end the process use EXPECT_EXIT, which runs the statement in a child
 * process so that the test itself lives on.
 */
#include "ruvo/machinery/command_runner.h"

#include "ruvo/machinery/test_support.h"

namespace ruvo {
namespace {

using testing_support::scratch_folder_test;

// The table fixes the finer rules. A quote groups blanks just at the start of an argument, so a"b
// c" falls into two, and a closing quote ends the argument even with no blank after it ('a b'c).
// ".exe" is added where the file name has no extension; the dot in "./bin.d/tool" belongs to the
// folder and does not count.
TEST(split_command_line, keeps_quotes_and_adds_exe) {
    struct {
        const char* line;
        std::vector<std::string> args;
    } cases[] = {
        {"latex --translate-file=cp8bit.tcx \"my doc.tex\"",
         {"latex.exe", "--translate-file=cp8bit.tcx", "\"my doc.tex\""}},
        {"cctmkind -o \"a.ind\"  \"a.idx\"", {"cctmkind.exe", "-o", "\"a.ind\"", "\"a.idx\""}},
        {"tool 'a b'c d", {"tool.exe", "'a b'", "c", "d"}},
        {"tool \"unclosed rest  of line", {"tool.exe", "\"unclosed rest  of line"}},
        {"tool a\"b c\"", {"tool.exe", "a\"b", "c\""}},
        {"tool.bat x", {"tool.bat", "x"}},
        {"C:/bin/tool.com", {"C:/bin/tool.com"}},
        {"./bin.d/tool", {"./bin.d/tool.exe"}},
        {"\t tool\f\n", {"tool.exe"}},
        {"  \t ", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(split_command_line(c.line), c.args) << c.line;
}

// The low 16 bits are read as a signed number: 40000 - 65536 = -25536. 65536 and -65536 have 16
// zero bits there and would look like success, so they give 1. 0xC0000005 keeps its low part, 5.
TEST(command_result, is_the_low_16_bits_and_never_hides_a_failure) {
    struct {
        int spawned;
        int result;
    } cases[] = {
        {0, 0},          {3, 3},     {-1, -1},    {255, 255},
        {40000, -25536}, {65536, 1}, {-65536, 1}, {static_cast<int>(0xC0000005u), 5},
    };
    for (const auto& c : cases) EXPECT_EQ(command_result(c.spawned), c.result) << c.spawned;
}

TEST(echo_command, cuts_long_texts_at_75) {
    command_runner runner(system_world(), true);
    std::string exactly_75(75, 'a'), of_76(76, 'b');
    ::testing::internal::CaptureStderr();
    runner.echo_command(exactly_75);
    runner.echo_command(of_76);
    std::string out = ::testing::internal::GetCapturedStderr();
    // The cut text is 71 characters plus the four of " ...", so it is 75 long again.
    EXPECT_EQ(out, "+++ " + exactly_75 + "\n+++ " + std::string(71, 'b') + " ...\n");
}

TEST(echo_command, silent_when_quiet) {
    command_runner runner(system_world(), false);
    ::testing::internal::CaptureStderr();
    runner.echo_command("latex x");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// The limit is met from both sides: 16383 characters come back whole, and one more ends the
// process with code 1 instead of giving a shortened command.
TEST(format_command, refuses_a_line_that_does_not_fit) {
    std::string huge(16384, 'x');
    EXPECT_EQ(format_command("tool %s", "ok"), "tool ok");
    std::string fits(16383, 'y');
    EXPECT_EQ(format_command("%s", fits.c_str()).size(), 16383u);
    EXPECT_EXIT(format_command("%s", huge.c_str()), ::testing::ExitedWithCode(1),
                "Command line longer than 16383 characters, abort.");
}

// The helper program argrec records its name and what it receives in argrec.log.
class run_command_test : public scratch_folder_test {
  protected:
    static std::string helper() { return std::string(PROJECT_BINARY_DIR) + "/bin/argrec"; }
    int16_t run(const std::string& rest, on_failure failure = on_failure::go_on) {
        return runner().run_command(helper() + " " + rest, failure);
    }
    // Built anew on each call, so a test that sets verbose to false affects the runners it asks
    // for afterwards.
    command_runner runner() const { return command_runner(system_world(), verbose); }
    bool verbose = true;
};

// The pieces are parsed once more by the receiving program, which knows double quotes alone.
// 'single quoted' is one piece here but arrives as two arguments. In c"d "unclosed e the quote
// after c closes at the next one, which gives "cd unclosed" and then "e".
TEST_F(run_command_test, each_argument_arrives_as_split_here) {
    struct {
        const char* rest;
        const char* received;
    } cases[] = {
        {"--translate-file=cp8bit.tcx \"my doc.tex\"",
         "argrec\n[--translate-file=cp8bit.tcx]\n[my doc.tex]\n"},
        {"-o \"a b.ind\"  \"a b.idx\"", "argrec\n[-o]\n[a b.ind]\n[a b.idx]\n"},
        {"\"a b\" c\"d \"unclosed e", "argrec\n[a b]\n[cd unclosed]\n[e]\n"},
        {"x \"unclosed quote  keeps blanks", "argrec\n[x]\n[unclosed quote  keeps blanks]\n"},
        {"'single quoted' x", "argrec\n['single]\n[quoted']\n[x]\n"},
    };
    for (const auto& c : cases) {
        // argrec appends to its log, so the lines of the case before must go first.
        std::filesystem::remove("argrec.log");
        EXPECT_EQ(run(c.rest), 0) << c.rest;
        EXPECT_EQ(read("argrec.log"), c.received) << c.rest;
    }
}

TEST_F(run_command_test, line_is_left_unchanged_and_echoed) {
    const std::string line = helper() + " a";
    std::string given = line;
    ::testing::internal::CaptureStderr();
    runner().run_command(given, on_failure::go_on);
    std::string out = ::testing::internal::GetCapturedStderr();
    // The line is passed as a named string and compared afterwards, since splitting or adding
    // ".exe" must not show in the caller's copy.
    EXPECT_EQ(given, line);
    EXPECT_EQ(out.rfind("+++ ", 0), 0u) << out;
    // The echo comes before the start, so a missing program shows it with lines of any
    // length: 75 characters are echoed whole, 76 cut to 71 and " ...".
    struct {
        const char* line;
        const char* echoed;
    } cases[] = {
        {"no_such_program_of_ruvo a", "+++ no_such_program_of_ruvo a\n"},
        {"no_such_program_of_ruvo --translate-file=cp8bit.tcx \"ruvotemp_chapter1.tex\"",
         "+++ no_such_program_of_ruvo --translate-file=cp8bit.tcx \"ruvotemp_chapter1.tex\"\n"},
        {"no_such_program_of_ruvo --translate-file=cp8bit.tcx \"ruvotemp_chapter12.tex\"",
         "+++ no_such_program_of_ruvo --translate-file=cp8bit.tcx \"ruvotemp_chapter12 ...\n"},
    };
    for (const auto& c : cases) {
        std::string text = c.line;
        ::testing::internal::CaptureStderr();
        // A program that cannot be started gives -1, and with go_on the process carries on.
        EXPECT_EQ(runner().run_command(text, on_failure::go_on), -1) << c.line;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.echoed);
        EXPECT_EQ(text, c.line);
    }
}

TEST_F(run_command_test, results) {
    verbose = false;
    EXPECT_EQ(run("exit=3"), 3);
    // The run before this one left a log. It is removed so that the check below shows whether the
    // blank line started anything.
    std::filesystem::remove("argrec.log");
    // A line of blanks holds no program to start and counts as success, even under abort.
    EXPECT_EQ(runner().run_command("   \t  ", on_failure::abort), 0);
    EXPECT_FALSE(exists("argrec.log"));
    EXPECT_EQ(runner().run_command("no_such_program_of_ruvo \"x\"", on_failure::go_on), -1);
}

TEST_F(run_command_test, fatal_failure_ends_the_process_with_its_result) {
    verbose = false;
    // The message quotes the whole line as it was given, arguments included and without an added
    // ".exe". The exit code is the program's own 7.
    std::string line = helper() + " exit=7";
    EXPECT_EXIT(run("exit=7", on_failure::abort), ::testing::ExitedWithCode(7),
                "Cannot execute \"" + line + "\", abort.");
    // exit(-1): 255 as a POSIX status, all bits set on Windows.
    auto minus_one = [](int status) {
        ::testing::ExitedWithCode posix(255), windows(-1);
        return posix(status) || windows(status);
    };
    EXPECT_EXIT(runner().run_command("no_such_program_of_ruvo", on_failure::abort), minus_one,
                "Cannot execute \"no_such_program_of_ruvo\", abort.");
}

}  // namespace
}  // namespace ruvo
