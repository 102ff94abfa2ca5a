/*
 * Runs the command-line walk against fakes and compares four things with expected ones: the calls
 * it makes, its standard output, its reports and its exit status. A recorder hands out an
 * operations struct whose lambdas append a line of text to one shared list, so the order of calls
 * across different operations can be checked. Helpers then strip the walk's own calls from that
 * list or check how transactions wrap the rest. Standard output is captured around each run. Most
 * cases sit in tables of argument lists; the last test goes through korvane_main instead, and so
 * through the real operations.
 */
#include "korvane/frontend/dispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace korvane {
namespace {

// Compared byte for byte with what the walk prints, spelling and newline included, so a change to
// either printed line has to be made here too.
constexpr const char* ok = "Succeeded in doing speicified operation(s)!\n";
constexpr const char* fail = "Error: Failed to do speicified operation(s)!\n";

// Building a std::string from a null pointer is undefined, so the fakes pass an optional value
// name through here before they join it to the log line. A value really named "(none)" would look
// the same in the log.
std::string or_none(const char* value) {
    return value ? value : "(none)";
}

// Operations that record their calls; `result` is what every editing operation gives, and
// the operations on variables report a change when they succeed.
struct recorder {
    // Holds one line per call, in call order, with transactions, locale changes, lower-casing and
    // the broadcast among the operations. Tests that care about the operations alone filter it
    // first.
    std::vector<std::string> calls;
    std::vector<std::string> reports;  // the lines on standard error
    // The locale in force as the walk has set it so far. Each lower-casing line quotes it, which
    // is how a test sees whether a word was lower-cased before or after a locale change.
    std::string locale = "C";
    int result = 0;
    long begin_result = 0;  // of the transactions
    long end_result = 0;

    void log(const std::string& call) { calls.push_back(call); }
    // Sets the flag on success and leaves it untouched on failure; it is not cleared, so a true
    // left by an earlier operation would survive a later failed one.
    int variable_result(bool& changed) const {
        if (result == 0) changed = true;
        return result;
    }

    // Every stateful lambda captures this recorder by pointer, so the recorder must outlive the
    // returned struct and stay where it is. The results are read when a lambda is called, not when
    // it is made, so a test may set them before or after calling ops().
    operations ops() {
        operations o;
        // The call is logged before the result is given, so a transaction that fails to begin
        // still leaves a "begin" in the list, with no operation and no "end" to match it.
        o.begin_transaction = [this] {
            log("begin");
            return begin_result;
        };
        o.end_transaction = [this] {
            log("end");
            return end_result;
        };
        // Each flag becomes a word of the log line, which lets one string comparison check all of
        // them: name Path, path p, user scope, at the end, create if missing gives "add Path p
        // user end new".
        o.env_add_path = [this](const char* p, const char* n, bool u, bool e, bool create,
                                bool& changed) {
            log("add " + std::string(n) + " " + p + (u ? " user" : " sys") +
                (e ? " end" : " start") + (create ? " new" : ""));
            return variable_result(changed);
        };
        o.env_remove_path = [this](const char* p, const char* n, bool u, bool& changed) {
            log("remove " + std::string(n) + " " + p + (u ? " user" : " sys"));
            return variable_result(changed);
        };
        o.write_env_variable = [this](const char* v, const char* n, bool u, bool& changed) {
            log("set " + std::string(n) + "=" + v + (u ? " user" : " sys"));
            return variable_result(changed);
        };
        o.delete_env_variable = [this](const char* n, bool u, bool& changed) {
            log("unset " + std::string(n) + (u ? " user" : " sys"));
            return variable_result(changed);
        };
        o.revert_env_variable = [this](const char* n, bool u, bool& changed) {
            log("revert " + std::string(n) + (u ? " user" : " sys"));
            return variable_result(changed);
        };
        // Gives one entry for each state. The last one carries 1 as its number, which the walk is
        // expected to print as "duplicate of 1", meaning the first line of the listing. The
        // entries are filled in even when the result is a failure, so a test can tell that the
        // walk does not print them then.
        o.list_path_entries = [this](const char* n, bool u, std::vector<path_entry>& entries) {
            log("show " + std::string(n) + (u ? " user" : " sys"));
            entries = {{"C:\\a", path_entry::state::exists, 0},
                       {"", path_entry::state::empty, 0},
                       {"C:\\b", path_entry::state::missing, 0},
                       {"c:/a/", path_entry::state::duplicate, 1}};
            return result;
        };
        o.names_environment_key = [](const char* k, bool or_above) {
            const std::string key = k;
            return key.find("Environment") != std::string::npos ||
                   (or_above && key == "HKEY_CURRENT_USER\\");
        };
        // Judges by the file name alone and with case, so "env.reg" names the environment while
        // "other.reg" and "a.reg" do not.
        o.reg_file_names_environment = [](const char* f) {
            return std::string(f).find("env") != std::string::npos;
        };
        // Kept apart from the calls, so that a failure's reason does not disturb the comparison of
        // call order.
        o.report = [this](const std::string& reason) { reports.push_back(reason); };
        // Here only appending at the end is marked in the log; adding at the start leaves no word,
        // so "regp+ K v p" means the start.
        o.add_path_to_value = [this](const char* p, const char* k, const char* v, bool e) {
            log("regp+ " + std::string(k) + " " + or_none(v) + " " + p + (e ? " end" : ""));
            return result;
        };
        o.remove_path_from_value = [this](const char* p, const char* k, const char* v) {
            log("regp- " + std::string(k) + " " + or_none(v) + " " + p);
            return result;
        };
        o.write_path_string = [this](const char* d, const char* k, const char* v) {
            log("regv+ " + std::string(k) + " " + or_none(v) + " " + d);
            return result;
        };
        o.delete_path_value = [this](const char* k, const char* v) {
            log("regv- " + std::string(k) + " " + or_none(v));
            return result;
        };
        o.create_path_key = [this](const char* k) {
            log("regk+ " + std::string(k));
            return result;
        };
        o.delete_path_key = [this](const char* k) {
            log("regk- " + std::string(k));
            return result;
        };
        o.apply_reg_file = [this](const char* f, reg_file_mode mode) {
            log("regf " + std::string(f) + (mode == reg_file_mode::import ? " import" : " remove"));
            return result;
        };
        // The value name is joined without or_none, so it must not be null. The text is set
        // whatever the result, as with the listing above.
        o.read_path_value = [this](std::string& text, const char* k, const char* v) {
            log("read " + std::string(k) + " " + v);
            text = "DATA";
            return result;
        };
        // The subkey "9.0" is expected back in the heading, as "[key\9.0]", or on a line of its
        // own before the data in raw mode.
        o.read_latest_value = [this](std::string& text, std::string& sub, const char* k,
                                     const char* v) {
            log("latest " + std::string(k) + " " + v);
            text = "DATA";
            sub = "9.0";
            return result;
        };
        // The probes that only look ignore `result`. A test can therefore make the edits fail and
        // still have a probe succeed, which shows that a failing status came from an earlier word.
        o.detect_miktex = [this](std::string& root, std::string& local) {
            log("miktex");
            root = "R";
            local = "L";
            return miktex_kind::direct_cd;
        };
        o.detect_winedt = [this](std::string& t) {
            log("winedt");
            t = "W";
            return 0;
        };
        o.detect_ghostscript = [this](std::string& t) {
            log("gs");
            t = "G";
            return 0;
        };
        o.add_ghostscript_to_path = [this](bool& changed) {
            log("gs+");
            return variable_result(changed);
        };
        o.detect_java = [this](std::string& t) {
            log("java");
            t = "J";
            return 0;
        };
        o.add_javaw_variable = [this](const char* v, bool& changed) {
            log("java+ " + std::string(v));
            return variable_result(changed);
        };
        // The refused name returns before anything is stored or logged, so a refusal leaves
        // neither a call nor a changed locale behind.
        o.set_locale = [this](const char* name) {
            if (std::string(name) == "bogus") return false;
            locale = name;
            log("locale " + locale);
            return true;
        };
        // Logs the text as it came in, before lower-casing, together with the locale in force at
        // that moment.
        o.lower_case = [this](const std::string& text) {
            log("lower " + text + " in " + locale);
            std::string l = text;
            // std::tolower is undefined for negative values other than EOF, and plain char may be
            // signed, hence the detour through unsigned char.
            for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return l;
        };
        o.broadcast_environment_change = [this] { log("broadcast"); };
        return o;
    }
};

// rfind with position 0 can match only at the start, so this is a prefix test. It takes in every
// locale change, the start locale and those asked for by a word alike.
bool is_walk_call(const std::string& call) {
    return call.rfind("lower ", 0) == 0 || call.rfind("locale ", 0) == 0;
}

// Only the operation calls, without the lower-casing, the start locale and the transactions.
std::vector<std::string> operations_of(const std::vector<std::string>& calls) {
    std::vector<std::string> out;
    for (const std::string& c : calls) {
        // Only the start locale is dropped, by its full text. A change asked for on the command
        // line, such as "locale chs", stays in the list because the cases expect it there.
        if (c.rfind("lower ", 0) == 0 || c == "locale chinese-simplified") continue;
        if (c == "begin" || c == "end") continue;
        out.push_back(c);
    }
    return out;
}

// True when every operation ran inside a transaction of its own, begun just before it and
// ended just after it, and nothing else ran inside one.
bool one_transaction_per_operation(const std::vector<std::string>& calls) {
    // Locale and lower-casing calls are taken out first, so their place relative to a transaction
    // is not judged here.
    std::vector<std::string> rest;
    for (const std::string& c : calls) {
        if (!is_walk_call(c)) rest.push_back(c);
    }
    // What remains must fall into groups of three, with "broadcast" allowed between them. For
    // begin, add, end, broadcast, i is 0 at the first group, the two steps below and the loop's
    // own bring it to 3, and the broadcast is passed over. A transaction that failed to begin
    // leaves a lone "begin" and gives false, so this check suits runs whose transactions succeed.
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == "broadcast") continue;
        // The bound is tested before rest[i + 2] is read; a list that stops in the middle of a
        // group is refused rather than read past its end.
        if (rest[i] != "begin" || i + 2 >= rest.size() || rest[i + 2] != "end") return false;
        // Without this, begin, begin, end would pass as a group, although no operation ran in it.
        if (rest[i + 1] == "begin" || rest[i + 1] == "end") return false;
        i += 2;
    }
    return true;
}

struct walk_case {
    std::vector<std::string> args;
    std::vector<std::string> calls;  // operations in order, the end of the run included
    // The whole standard output, or the placeholder `syntax`, which the test expands.
    std::string out;
    int status;
};

// Used by the TEST_P alone. The plain TESTs below share the name but derive from ::testing::Test,
// and the parameterized cases are registered under the prefix given at their instantiation, so the
// two do not clash.
class frontend_walk : public ::testing::TestWithParam<walk_case> {};

// What a run prints for a syntax error: this line, then the help screen as -h shows it.
const std::string syntax = "{SYNTAX}";
// Asks the walk itself for the help screen, so the tests need no copy of its text and keep working
// when it changes. Any text but the placeholder comes back as it is. It captures standard output
// itself, and GoogleTest allows one capture at a time, so callers must expand before they start
// their own.
std::string expand_syntax(const std::string& out) {
    if (out != syntax) return out;
    recorder r;
    ::testing::internal::CaptureStdout();
    run_korvane({"-h"}, r.ops());
    return "Syntax error occurs!\n" + ::testing::internal::GetCapturedStdout();
}

TEST_P(frontend_walk, calls_operations_with_the_arguments_as_typed) {
    const walk_case& c = GetParam();
    std::string want = expand_syntax(c.out);
    recorder r;
    ::testing::internal::CaptureStdout();
    int status = run_korvane(c.args, r.ops());
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(operations_of(r.calls), c.calls);
    // The streamed list appears only on failure and shows the unfiltered calls, transactions
    // included, which the comparison above has stripped.
    EXPECT_TRUE(one_transaction_per_operation(r.calls)) << ::testing::PrintToString(r.calls);
    EXPECT_EQ(out, want);
}

// Must not contain "Environment": the fakes would then count changes under it as environment
// changes, and the cases using it would see an extra broadcast.
const std::string K = "HKEY_CURRENT_USER\\Software\\T";

// Each row gives the arguments, the calls left by operations_of, the output and the status; every
// fake succeeds. Counting decides what an optional argument is: after "+regp", two remaining words
// are key and path, so "-user" there is a path and not a switch, while three are key, value name
// and path. Several rows for refused prefixes start with "-user" so that the refused word is not
// the first one, which has a check of its own. "-no-refresh" prints a result line too, hence two
// of them after a single edit.
INSTANTIATE_TEST_SUITE_P(
    frontend_dispatch, frontend_walk,
    ::testing::Values(
        // Selection by the lower-cased copy; the operation gets the text as typed.
        walk_case{{"+PATH", "C:\\Tools"}, {"add Path C:\\Tools sys start new", "broadcast"}, ok, 0},
        walk_case{{"-USER", "-END", "+Env", "Inc", "D:\\x"},
                  {"add Inc D:\\x user end", "broadcast"},
                  ok,
                  0},
        // Any word of four characters with 'u' second acts as -user; 'e' and 'd' as -end.
        walk_case{{"=uxyz", "+eqdq", "-qd"}, {}, syntax, 1},
        walk_case{
            {"=uxyz", "+eqdq", "+path", "p"}, {"add Path p user end new", "broadcast"}, ok, 0},
        // Optional arguments are decided by counting alone.
        walk_case{{"+regp", K, "-user"}, {"regp+ " + K + " (none) -user"}, ok, 0},
        walk_case{{"+regp", K, "v", "p"}, {"regp+ " + K + " v p"}, ok, 0},
        walk_case{{"-end", "+regp", K, "p"}, {"regp+ " + K + " (none) p end"}, ok, 0},
        walk_case{{"-regp", K, "v", "p"}, {"regp- " + K + " v p"}, ok, 0},
        walk_case{{"+regv", K, "d"}, {"regv+ " + K + " (none) d"}, ok, 0},
        walk_case{{"=regv", K, "v", "d"}, {"regv+ " + K + " v d"}, ok, 0},
        walk_case{{"-regv", K}, {"regv- " + K + " (none)"}, ok, 0},
        walk_case{{"-regv", K, "-refresh"}, {"regv- " + K + " -refresh"}, ok, 0},
        walk_case{{"+regk", K, "-regk", K}, {"regk+ " + K, "regk- " + K}, std::string(ok) + ok, 0},
        walk_case{{"+regf", "a.reg", "-regf", "b.reg"},
                  {"regf a.reg import", "regf b.reg remove"},
                  std::string(ok) + ok,
                  0},
        walk_case{{"-env", "X", "-user"}, {"remove X -user sys", "broadcast"}, ok, 0},
        walk_case{{"=env", "X", "v"}, {"set X=v sys", "broadcast"}, ok, 0},
        walk_case{{"=env", "X"}, {"unset X sys", "broadcast"}, ok, 0},
        walk_case{{"-user", "-env", "X"}, {"unset X user", "broadcast"}, ok, 0},
        // Prefixes an operation does not take.
        walk_case{{"*env", "X", "v"}, {}, syntax, 1},
        walk_case{{"-user", "=regk", K}, {}, syntax, 1},
        walk_case{{"-user", "=regf", "a.reg"}, {}, syntax, 1},
        walk_case{{"-user", "=regp", K, "p"}, {}, syntax, 1},
        walk_case{{"-user", "*regv", K, "d"}, {}, syntax, 1},
        // Too few arguments left.
        walk_case{{"+path"}, {}, syntax, 1}, walk_case{{"-env"}, {}, syntax, 1},
        walk_case{{"+regk"}, {}, syntax, 1}, walk_case{{"+regp", K}, {}, syntax, 1},
        walk_case{{"-regl", K}, {}, syntax, 1}, walk_case{{"-regz"}, {}, syntax, 1},
        walk_case{{"-language"}, {}, syntax, 1},
        // Reads: output formats, raw mode, the end of the run.
        walk_case{{"-read-reg", K, "Name", "-qqqq"},
                  {"read " + K + " Name"},
                  "\n[" + K + "]\nName=DATA\n",
                  0},
        walk_case{{"-x", "-read-reg", K, "Name"}, {"read " + K + " Name"}, "DATA", 0},
        walk_case{{"=regr", K, "Name"}, {"read " + K + " Name"}, "\n[" + K + "]\nName=DATA\n", 0},
        walk_case{
            {"=regl", K, "Name"}, {"latest " + K + " Name"}, "\n[" + K + "\\9.0]\nName=DATA\n", 0},
        walk_case{{"-xa", "-regl", K, "Name"}, {"latest " + K + " Name"}, "9.0\nDATA", 0},
        // Probes print without a newline and end the run.
        walk_case{{"-javaw", "-qqqq"}, {"java"}, "J", 0},
        walk_case{{"+javaw"}, {"java+ javacommand"}, "", 0},
        walk_case{{"+javaw", "-user"}, {"java+ -user"}, "", 0},
        walk_case{{"-gswin32c"}, {"gs"}, "G", 0}, walk_case{{"+gswin32c"}, {"gs+"}, "", 0},
        walk_case{{"-WinEdt"}, {"winedt"}, "W", 0},
        walk_case{{"-MiKTeX"}, {"miktex"}, "MiKTeX DirectCD:\nTeXMF=R\nLocalTeXMF=L\n", 0},
        // The broadcast ends a run that changed a variable, or one with "-refresh".
        walk_case{{"=env", "X", "v", "-no-refresh"}, {"set X=v sys"}, std::string(ok) + ok, 0},
        walk_case{{"=env", "X", "v", "-regk", K},
                  {"set X=v sys", "regk- " + K, "broadcast"},
                  std::string(ok) + ok,
                  0},
        walk_case{{"-refresh"}, {"broadcast"}, ok, 0},
        walk_case{{"-refresh", "-no-refresh"}, {}, std::string(ok) + ok, 0},
        walk_case{{"-no-refresh", "-refresh"}, {"broadcast"}, std::string(ok) + ok, 0},
        walk_case{{"-user"}, {}, "", 0},
        // A refused locale name changes nothing and the run goes on.
        walk_case{{"-code-page", "bogus", "-user"}, {}, "", 0},
        walk_case{{"-lang", "chs", "-path", "P"},
                  {"locale chs", "remove Path P sys", "broadcast"},
                  ok,
                  0}));

TEST(frontend_walk, failed_operations_print_the_failure_and_the_run_goes_on) {
    recorder r;
    // All editing fakes now fail, so "changed" is not set and no broadcast is expected even before
    // "-no-refresh" is reached.
    r.result = 2;
    ::testing::internal::CaptureStdout();
    int status = run_korvane({"+path", "a", "-regq", "-no-refresh"}, r.ops());
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, status_operation_failed);
    // -regq performs nothing and reports the latest result; -no-refresh is then a word.
    EXPECT_EQ(out, std::string(fail) + fail + fail);
    EXPECT_EQ(operations_of(r.calls), (std::vector<std::string>{"add Path a sys start new"}));
}

// A failed edit of a variable changes nothing, so the run ends without the broadcast.
TEST(frontend_walk, only_a_change_is_broadcast) {
    recorder r;
    // A different failure code from the test above, yet the same exit status is expected: the
    // operation's own code is not passed through.
    r.result = 1;
    ::testing::internal::CaptureStdout();
    // The second edit is still attempted after the first has failed, and each prints its own line.
    EXPECT_EQ(run_korvane({"+path", "a", "=env", "X", "v"}, r.ops()), status_operation_failed);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string(fail) + fail);
    EXPECT_EQ(operations_of(r.calls),
              (std::vector<std::string>{"add Path a sys start new", "set X=v sys"}));
}

// A word whose transaction cannot be begun is not run and fails; one whose transaction
// cannot be kept fails although its operation succeeded. A probe then finds nothing.
TEST(frontend_walk, a_word_fails_with_its_transaction) {
    // `out` does double duty: when it equals the failure line, the loop also expects the failing
    // status and one report; with other text it expects status 0 and no report.
    struct transaction_case {
        long begin_result;
        long end_result;
        std::vector<std::string> args;
        std::vector<std::string> calls;
        std::string out;
    };
    // For the fakes, 5 and 29 matter only as nonzero results. A failed begin must leave no
    // operation call. A failed end comes after the operation has run and set "changed", so the
    // second row expects the failure line and the broadcast together. For the read, the failure
    // line replaces the data; the "-miktex" probe still prints what it found.
    const transaction_case cases[] = {
        {5, 0, {"+path", "a"}, {}, fail},
        {0, 29, {"+path", "a"}, {"add Path a sys start new", "broadcast"}, fail},
        {5, 0, {"-regr", K, "v"}, {}, fail},
        {0, 29, {"-regr", K, "v"}, {"read " + K + " v"}, fail},
        {5, 0, {"-miktex"}, {}, "No MiKTeX installation is detected!\n"},
        {0, 29, {"-miktex"}, {"miktex"}, "MiKTeX DirectCD:\nTeXMF=R\nLocalTeXMF=L\n"},
        {5, 0, {"-javaw"}, {}, ""},
    };
    for (const transaction_case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + std::to_string(c.begin_result) + " " +
                     std::to_string(c.end_result));
        recorder r;
        r.begin_result = c.begin_result;
        r.end_result = c.end_result;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(run_korvane(c.args, r.ops()), c.out == fail ? status_operation_failed : 0);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.out);
        EXPECT_EQ(operations_of(r.calls), c.calls);
        // The word's own failure, or the registry's, is said on standard error.
        EXPECT_EQ(r.reports.size(), c.out == fail ? 1u : 0u);
    }
}

// A failure earlier in the run tells in the status however the run ends; a syntax error
// keeps its own status.
TEST(frontend_walk, a_failed_operation_sets_the_status_of_every_way_out) {
    // With `result` at 1, "-path a" fails first and the last word picks the way out. "-help",
    // "-examples" and "-javaw" do not fail themselves, so their failing status is carried over
    // from "-path". "-qqqq" shows that the syntax error outranks it, and the last row, which has
    // no failing operation, ends with status_done.
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"-path", "a"}, status_operation_failed},
        {{"-path", "a", "-help"}, status_operation_failed},
        {{"-path", "a", "-examples"}, status_operation_failed},
        {{"-path", "a", "-javaw"}, status_operation_failed},
        {{"-path", "a", "-qqqq"}, status_syntax_error},
        {{"+javaw"}, status_operation_failed},
        {{"-user", "-refresh"}, status_done},
    };
    for (const auto& c : cases) {
        // The last word tells the way out that a failing row took; the first word is the same in
        // most rows.
        SCOPED_TRACE(c.args.back());
        recorder r;
        r.result = 1;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(run_korvane(c.args, r.ops()), c.status);
        ::testing::internal::GetCapturedStdout();
    }
}

// A syntax error names the word it stopped at, as typed, and why, on standard error.
TEST(frontend_walk, a_syntax_error_names_the_word) {
    // The quoted word keeps its capitals, as in "-QQQQ", although words are selected by a
    // lower-cased copy. "*env" comes second because '*' is not among the characters accepted at
    // the start of the first word and would give that message instead. "-regvv" shows that a known
    // word with more letters after it is not accepted.
    const struct {
        std::vector<std::string> args;
        std::string report;
    } cases[] = {
        {{"path", "x"}, "Syntax error at \"path\": the first word begins with '+', '-' or '='"},
        {{"-user", "-QQQQ"}, "Syntax error at \"-QQQQ\": no such word"},
        {{"-sy"}, "Syntax error at \"-sy\": too short"},
        {{"+path"}, "Syntax error at \"+path\": an argument is missing after it"},
        {{"+regv", K}, "Syntax error at \"+regv\": arguments are missing after it"},
        {{"=path", "x"}, "Syntax error at \"=path\": this word takes no such prefix"},
        {{"-user", "*env", "X", "v"}, "Syntax error at \"*env\": this word takes no such prefix"},
        {{"-regvv", K, "x"}, "Syntax error at \"-regvv\": no such word"},
    };
    // Expanded once, before the loop starts its captures; the expected output is the same for
    // every row since the reason goes to standard error.
    const std::string want = expand_syntax(syntax);
    for (const auto& c : cases) {
        recorder r;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(run_korvane(c.args, r.ops()), status_syntax_error);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), want);
        // Comparing the whole vector also checks that there is exactly one report.
        EXPECT_EQ(r.reports, std::vector<std::string>{c.report});
    }
}

// Registry words that change an environment key are broadcast once, as variables are.
TEST(frontend_walk, registry_changes_of_the_environment_are_broadcast) {
    // Contains "Environment", so the fake accepts it with or without or_above.
    const std::string E = "HKEY_CURRENT_USER\\Environment";
    // The "-regk" row holds only if the walk asks with or_above set, since the fake accepts the
    // bare root in no other way: deleting a key takes the keys under it along. Creating the
    // environment key, as "+regk" does, is not expected to be broadcast. The last row shows
    // "-no-refresh" holding back the broadcast of a registry change too.
    const struct {
        std::vector<std::string> args;
        bool broadcast;
    } cases[] = {
        {{"+regv", E, "v", "d"}, true},
        {{"-regv", E, "v"}, true},
        {{"+regp", E, "Path", "C:\\x"}, true},
        {{"+regf", "env.reg"}, true},
        {{"-regf", "env.reg", "+regv", E, "v", "d"}, true},
        {{"-regk", "HKEY_CURRENT_USER\\"}, true},
        {{"+regk", E}, false},
        {{"+regv", K, "v", "d"}, false},
        {{"+regf", "other.reg"}, false},
        {{"+regv", E, "v", "d", "-no-refresh"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        recorder r;
        ::testing::internal::CaptureStdout();
        run_korvane(c.args, r.ops());
        ::testing::internal::GetCapturedStdout();
        const auto calls = operations_of(r.calls);
        // Counted rather than searched for, so that the row with two environment changes proves a
        // single broadcast for the run.
        const auto broadcasts = std::count(calls.begin(), calls.end(), "broadcast");
        EXPECT_EQ(broadcasts, c.broadcast ? 1 : 0);
    }
    // A change that failed changed nothing.
    recorder failed;
    failed.result = 2;
    ::testing::internal::CaptureStdout();
    run_korvane({"+regv", E, "v", "d"}, failed.ops());
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(operations_of(failed.calls), std::vector<std::string>{"regv+ " + E + " v d"});
}

// "-show" lists each entry and the run goes on; "-revert" is an edit of the variable.
TEST(frontend_walk, show_lists_entries_and_revert_undoes) {
    recorder r;
    ::testing::internal::CaptureStdout();
    // "-user" stays in force for both words after it. "-show" prints its entries without a result
    // line, so the one success line belongs to "-revert", and so does the broadcast, since listing
    // changes nothing.
    EXPECT_EQ(run_korvane({"-user", "-show", "Path", "-revert", "Path"}, r.ops()), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "1\texists\tC:\\a\n2\tempty\t\n3\tmissing\tC:\\b\n4\tduplicate of 1\tc:/a/\n" +
                  std::string(ok));
    EXPECT_EQ(operations_of(r.calls),
              (std::vector<std::string>{"show Path user", "revert Path user", "broadcast"}));

    recorder missing;
    missing.result = 1;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(run_korvane({"-show", "Nope", "-revert", "Nope"}, missing.ops()),
              status_operation_failed);
    // The fake fills the entries although it fails, so this output shows that a failed listing
    // prints the failure line and none of them.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string(fail) + fail);
}

TEST(frontend_walk, start_locale_is_set_after_the_first_word_is_checked_and_before_lower_casing) {
    recorder r;
    ::testing::internal::CaptureStdout();
    run_korvane({"-Language", "chs", "-PATH", "x"}, r.ops());
    ::testing::internal::GetCapturedStdout();
    // An assertion rather than an expectation, because it leaves the test on failure and so guards
    // the indexing below against a short list.
    ASSERT_GE(r.calls.size(), 4u);
    EXPECT_EQ(r.calls[0], "locale chinese-simplified");
    // Words are lower-cased one at a time as the walk reaches them: the first under the start
    // locale, "-PATH" under the locale that the first word has just set. The argument "chs" is
    // passed on without being lower-cased.
    EXPECT_EQ(r.calls[1], "lower -Language in chinese-simplified");
    EXPECT_EQ(r.calls[2], "locale chs");
    EXPECT_EQ(r.calls[3], "lower -PATH in chs");

    recorder bare;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(run_korvane({"path", "x"}, bare.ops()), status_syntax_error);
    std::string out = ::testing::internal::GetCapturedStdout();
    // A first word without a prefix is refused before the locale is set, so not even the start
    // locale or a lower-casing is logged.
    EXPECT_TRUE(bare.calls.empty());
    EXPECT_EQ(out.rfind("Syntax error occurs!\n", 0), 0u);
}

// korvane_main works with the real operations, so the test keeps to a run that shows the help and
// edits nothing.
TEST(frontend_main, an_empty_argument_vector_shows_the_help_screen) {
    // With argc 0 the array holds just the terminating null, so there is no program name to skip
    // and argv[0] must not be read as a string.
    char* none[] = {nullptr};
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(korvane_main(0, none), 0);
    std::string out = ::testing::internal::GetCapturedStdout();
    // Checks how the output begins, then looks for one later heading, so the rest of the help text
    // can change without breaking the test.
    EXPECT_EQ(out.rfind("Korvane v 1.0 (8 April 2005)", 0), 0u);
    EXPECT_NE(out.find("Common Options/Switches:\n"), std::string::npos);
}

}  // namespace
}  // namespace korvane
