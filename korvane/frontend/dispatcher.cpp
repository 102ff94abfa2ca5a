#include "korvane/frontend/dispatcher.h"

#include <cstdio>
#include <string>
#include <vector>

#include "korvane/frontend/screens.h"
#include "korvane/platform/system.h"

namespace korvane {

namespace {

constexpr const char* success_line = "Succeeded in doing speicified operation(s)!\n";
constexpr const char* failure_line = "Error: Failed to do speicified operation(s)!\n";
constexpr const char* start_locale = "chinese-simplified";
constexpr const char* default_java_variable = "javacommand";
// Words shorter than this are syntax errors, except the one-letter selectors h, x, c, l.
constexpr std::size_t shortest_word = 4;
// A prefix and four characters, as in "+regv"; the fifth character picks the operation.
constexpr std::size_t registry_word_length = 5;

// What a word leaves for the walk to do next.
enum class outcome {
    next,          // go on with the next argument
    result_line,   // print the result line, then go on
    finished,      // a read or a probe printed its output: end with status 0, no broadcast
    help,          // help screen, status 0
    examples,      // examples screen, status 0
    syntax_error,  // syntax error and help screen, status 1
};

struct walk {
    const std::vector<std::string>& args;
    const operations& ops;
    dispatch_state state;
    std::size_t pos = 0;   // the argument being dispatched
    std::string lower;     // its lower-cased copy
    std::size_t word = 0;  // where the word being dispatched began
    const char* syntax_why = nullptr;

    // Arguments after the one being dispatched.
    std::size_t left() const { return args.size() - pos - 1; }
    // The argument n places after the current one, as typed.
    const char* ahead(std::size_t n) const { return args[pos + n].c_str(); }
    void consume(std::size_t n) { pos += n; }
    char prefix() const { return lower[0]; }
    char at(std::size_t i) const { return i < lower.size() ? lower[i] : '\0'; }
    outcome done(int result) {
        state.last_result = result;
        if (result != 0) state.any_failed = true;
        return outcome::result_line;
    }
    outcome syntax(const char* why) {
        syntax_why = why;
        return outcome::syntax_error;
    }
    // A change of an environment key through the registry words is one of the environment.
    void note_key_change(int result, const char* key, bool or_above = false) {
        if (result == 0 && ops.names_environment_key(key, or_above))
            state.environment_changed = true;
    }
};

constexpr const char* missing_argument = "an argument is missing after it";
constexpr const char* missing_arguments = "arguments are missing after it";
constexpr const char* unknown_word = "no such word";
constexpr const char* wrong_prefix = "this word takes no such prefix";

// Texts of the program (names as typed, values read) in the console's code page.
void print_text(const std::string& text) {
    std::fputs(console_text(text).c_str(), stdout);
}

// The transaction of one operation word: begun here, ended when the word is done with the
// registry, or at the end of the scope.
class word_transaction {
  public:
    explicit word_transaction(const operations& ops)
        : ops_(ops), begun_(ops.begin_transaction() == 0) {}
    ~word_transaction() { end(); }
    word_transaction(const word_transaction&) = delete;
    word_transaction& operator=(const word_transaction&) = delete;
    bool begun() const { return begun_; }
    // True when everything the word did is kept.
    bool end() {
        if (!begun_) return false;
        begun_ = false;
        return ops_.end_transaction() == 0;
    }

  private:
    const operations& ops_;
    bool begun_;
};

// Each operation word runs as one transaction of the registry, so that its read-edit-write
// cannot interleave with another process's. A transaction that cannot be begun (the store
// stays locked) or kept (a full disk) fails the word.
template <typename F>
int in_transaction(const walk& w, F&& operation) {
    word_transaction transaction(w.ops);
    if (!transaction.begun()) {
        w.ops.report("the registry stays locked by another program");
        return reg_result_key_failed;
    }
    const int result = operation();
    if (!transaction.end() && result == 0) {
        w.ops.report("the registry could not keep the change");
        return reg_result_key_failed;
    }
    return result;
}

// A probe's result is what it prints: one whose transaction cannot be begun finds nothing.
template <typename F>
void probe(const walk& w, F&& operation) {
    word_transaction transaction(w.ops);
    if (transaction.begun()) operation();
}

outcome env_word(walk& w) {
    if (w.at(2) == 'x') return outcome::examples;
    if (w.at(3) == 'd') {
        w.state.append_at_end = true;
        return outcome::next;
    }
    if (w.left() >= 2) {
        const char* name = w.ahead(1);
        const char* text = w.ahead(2);
        w.consume(2);
        bool& changed = w.state.environment_changed;
        switch (w.prefix()) {
            case '+':
                return w.done(in_transaction(w, [&] {
                    return w.ops.env_add_path(text, name, w.state.user_scope, w.state.append_at_end,
                                              false, changed);
                }));
            case '-':
                return w.done(in_transaction(w, [&] {
                    return w.ops.env_remove_path(text, name, w.state.user_scope, changed);
                }));
            case '=':
                return w.done(in_transaction(w, [&] {
                    return w.ops.write_env_variable(text, name, w.state.user_scope, changed);
                }));
            default:
                return w.syntax(wrong_prefix);
        }
    }
    // An addition needs a path; "+env NAME" alone must not delete the variable.
    if (w.left() == 1 && w.prefix() != '+') {
        const char* name = w.ahead(1);
        w.consume(1);
        return w.done(in_transaction(w, [&] {
            return w.ops.delete_env_variable(name, w.state.user_scope, w.state.environment_changed);
        }));
    }
    return w.syntax(w.left() == 1 ? missing_argument : missing_arguments);
}

outcome ghostscript_word(walk& w) {
    if (w.prefix() == '+') {
        int result = 0;
        probe(w, [&] { result = w.ops.add_ghostscript_to_path(w.state.environment_changed); });
        if (result != 0) w.state.any_failed = true;
    } else {
        std::string text;
        probe(w, [&] { w.ops.detect_ghostscript(text); });
        print_text(text);
    }
    return outcome::finished;
}

outcome java_word(walk& w) {
    if (w.prefix() == '+') {
        const char* variable = w.left() >= 1 ? w.ahead(1) : default_java_variable;
        int result = 0;
        probe(w, [&] { result = w.ops.add_javaw_variable(variable, w.state.environment_changed); });
        if (result != 0) w.state.any_failed = true;
    } else {
        std::string text;
        probe(w, [&] { w.ops.detect_java(text); });
        print_text(text);
    }
    return outcome::finished;
}

outcome miktex_word(walk& w) {
    std::string root, local_root;
    miktex_kind kind = miktex_kind::none;
    probe(w, [&] { kind = w.ops.detect_miktex(root, local_root); });
    switch (kind) {
        case miktex_kind::normal:
            print_text("Normal MiKTeX installation:\nTeXMF=" + root + "\nLocalTeXMF=" + local_root +
                       "\n");
            break;
        case miktex_kind::direct_cd:
            print_text("MiKTeX DirectCD:\nTeXMF=" + root + "\nLocalTeXMF=" + local_root + "\n");
            break;
        case miktex_kind::none:
            std::fputs("No MiKTeX installation is detected!\n", stdout);
            break;
    }
    return outcome::finished;
}

// This word and "-refresh" clear each other's flag, so the later one wins. The result line repeats
// the latest result, which is a failure if the last operation failed.
outcome no_refresh_word(walk& w) {
    w.state.no_refresh = true;
    w.state.force_refresh = false;
    return outcome::result_line;
}

outcome path_word(walk& w) {
    if (w.left() < 1) return w.syntax(missing_argument);
    const char* path = w.ahead(1);
    w.consume(1);
    bool& changed = w.state.environment_changed;
    switch (w.prefix()) {
        case '+':
            return w.done(in_transaction(w, [&] {
                return w.ops.env_add_path(path, "Path", w.state.user_scope, w.state.append_at_end,
                                          true, changed);
            }));
        case '-':
            return w.done(in_transaction(w, [&] {
                return w.ops.env_remove_path(path, "Path", w.state.user_scope, changed);
            }));
        default:
            return w.syntax(wrong_prefix);
    }
}

// KEY VALUE read by "-read-reg" (and "-regr", which the screens advertise).
outcome plain_read(walk& w) {
    if (w.left() < 2) return w.syntax(missing_arguments);
    const char* key = w.ahead(1);
    const char* value = w.ahead(2);
    std::string text;
    int result = in_transaction(w, [&] { return w.ops.read_path_value(text, key, value); });
    if (result == 0) {
        if (w.state.raw_output)
            print_text(text);
        else
            print_text("\n[" + std::string(key) + "]\n" + value + "=" + text + "\n");
        return outcome::finished;
    }
    w.consume(2);
    return w.done(result);
}

outcome latest_read(walk& w) {
    if (w.left() < 2) return w.syntax(missing_arguments);
    const char* key = w.ahead(1);
    const char* value = w.ahead(2);
    std::string text, subkey;
    int result =
        in_transaction(w, [&] { return w.ops.read_latest_value(text, subkey, key, value); });
    if (result == 0) {
        if (w.state.raw_output)
            print_text(subkey + "\n" + text);
        else
            print_text("\n[" + std::string(key) + "\\" + subkey + "]\n" + value + "=" + text +
                       "\n");
        return outcome::finished;
    }
    w.consume(2);
    return w.done(result);
}

outcome reg_file_word(walk& w) {
    const char* file = w.ahead(1);
    w.consume(1);
    switch (w.prefix()) {
        case '+':
        case '-': {
            const reg_file_mode mode =
                w.prefix() == '+' ? reg_file_mode::import : reg_file_mode::remove;
            const int result = in_transaction(w, [&] { return w.ops.apply_reg_file(file, mode); });
            if (result == 0 && w.ops.reg_file_names_environment(file))
                w.state.environment_changed = true;
            return w.done(result);
        }
        default:
            return w.syntax(wrong_prefix);
    }
}

outcome reg_key_word(walk& w) {
    const char* key = w.ahead(1);
    w.consume(1);
    switch (w.prefix()) {
        case '+':
            return w.done(in_transaction(w, [&] { return w.ops.create_path_key(key); }));
        case '-': {
            const int result = in_transaction(w, [&] { return w.ops.delete_path_key(key); });
            w.note_key_change(result, key, true);
            return w.done(result);
        }
        default:
            return w.syntax(wrong_prefix);
    }
}

// KEY [VALUE] PATH: VALUE is present when three arguments are left.
outcome reg_path_word(walk& w) {
    if (w.left() < 2) return w.syntax(missing_arguments);
    const char* key = w.ahead(1);
    const char* value = w.left() >= 3 ? w.ahead(2) : nullptr;
    const char* path = w.ahead(value ? 3 : 2);
    w.consume(value ? 3 : 2);
    int result = 0;
    switch (w.prefix()) {
        case '+':
            result = in_transaction(w, [&] {
                return w.ops.add_path_to_value(path, key, value, w.state.append_at_end);
            });
            break;
        case '-':
            result =
                in_transaction(w, [&] { return w.ops.remove_path_from_value(path, key, value); });
            break;
        default:
            return w.syntax(wrong_prefix);
    }
    w.note_key_change(result, key);
    return w.done(result);
}

outcome reg_value_word(walk& w) {
    if (w.prefix() == '+' || w.prefix() == '=') {
        if (w.left() < 2) return w.syntax(missing_arguments);
        const char* key = w.ahead(1);
        const char* value = w.left() >= 3 ? w.ahead(2) : nullptr;
        const char* data = w.ahead(value ? 3 : 2);
        w.consume(value ? 3 : 2);
        const int result =
            in_transaction(w, [&] { return w.ops.write_path_string(data, key, value); });
        w.note_key_change(result, key);
        return w.done(result);
    }
    if (w.prefix() == '-') {
        const char* key = w.ahead(1);
        const char* value = w.left() >= 2 ? w.ahead(2) : nullptr;
        w.consume(value ? 2 : 1);
        const int result = in_transaction(w, [&] { return w.ops.delete_path_value(key, value); });
        w.note_key_change(result, key);
        return w.done(result);
    }
    return w.syntax(wrong_prefix);
}

// "-revert NAME": Korvane's last change to the variable undone.
outcome revert_word(walk& w) {
    if (w.left() < 1) return w.syntax(missing_argument);
    const char* name = w.ahead(1);
    w.consume(1);
    return w.done(in_transaction(w, [&] {
        return w.ops.revert_env_variable(name, w.state.user_scope, w.state.environment_changed);
    }));
}

const char* entry_state(const path_entry& entry) {
    switch (entry.what) {
        case path_entry::state::exists:
            return "exists";
        case path_entry::state::missing:
            return "missing";
        case path_entry::state::duplicate:
            return "duplicate of";
        case path_entry::state::empty:
            return "empty";
    }
    return "";
}

// "-show NAME": one line per entry of the variable, its number, its state and its text; the
// run goes on. A variable that cannot be shown is a failure with its result line.
outcome show_word(walk& w) {
    if (w.left() < 1) return w.syntax(missing_argument);
    const char* name = w.ahead(1);
    w.consume(1);
    std::vector<path_entry> entries;
    const int result = in_transaction(
        w, [&] { return w.ops.list_path_entries(name, w.state.user_scope, entries); });
    if (result != 0) return w.done(result);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::string line = std::to_string(i + 1);
        line += '\t';
        line += entry_state(entries[i]);
        if (entries[i].what == path_entry::state::duplicate) {
            line += ' ';
            line += std::to_string(entries[i].first);
        }
        line += '\t';
        line += entries[i].text;
        line += '\n';
        print_text(line);
    }
    return outcome::next;
}

outcome registry_word(walk& w) {
    if (w.lower == "-refresh") {
        w.state.force_refresh = true;
        w.state.no_refresh = false;
        return outcome::result_line;
    }
    if (w.lower == "-read-reg") return plain_read(w);
    if (w.lower == "-revert") return revert_word(w);
    if (w.lower.size() != registry_word_length) return w.syntax(unknown_word);
    if (w.left() < 1) return w.syntax(missing_argument);
    switch (w.at(4)) {
        case 'f':
            return reg_file_word(w);
        case 'k':
            return reg_key_word(w);
        case 'l':
            return latest_read(w);
        case 'p':
            return reg_path_word(w);
        case 'r':
            return plain_read(w);
        case 'v':
            return reg_value_word(w);
        // No operation: the result line reports the latest result as it stands.
        default:
            return outcome::result_line;
    }
}

outcome scope_or_start_word(walk& w) {
    switch (w.at(2)) {
        case 'y':
            w.state.user_scope = false;
            return outcome::next;
        case 't':
            w.state.append_at_end = false;
            return outcome::next;
        case 'h':
            return show_word(w);
        default:
            return w.syntax(unknown_word);
    }
}

outcome user_word(walk& w) {
    w.state.user_scope = true;
    return outcome::next;
}

outcome winedt_word(walk& w) {
    std::string text;
    probe(w, [&] { w.ops.detect_winedt(text); });
    print_text(text);
    return outcome::finished;
}

struct selector {
    char letter;  // the second character of the lower-cased word
    outcome (*handle)(walk&);
};

// Tried only after the switch in dispatch_word, so an entry for h, x, c or l would never be
// reached. The letters are distinct, so their order does not matter.
constexpr selector selectors[] = {
    {'e', env_word},      {'g', ghostscript_word},    {'j', java_word},
    {'m', miktex_word},   {'n', no_refresh_word},     {'p', path_word},
    {'r', registry_word}, {'s', scope_or_start_word}, {'u', user_word},
    {'w', winedt_word},
};

outcome dispatch_word(walk& w) {
    w.word = w.pos;
    w.lower = w.ops.lower_case(w.args[w.pos]);
    if (w.lower.size() < 2) return w.syntax("too short");
    switch (w.lower[1]) {
        case 'h':
            return outcome::help;
        case 'x':
            w.state.raw_output = true;
            return outcome::next;
        case 'c':
        case 'l':
            if (w.left() < 1) return w.syntax(missing_argument);
            w.ops.set_locale(w.ahead(1));  // a name the runtime refuses changes nothing
            w.consume(1);
            return outcome::next;
        default:
            break;
    }
    if (w.lower.size() < shortest_word) return w.syntax("too short");
    for (const selector& s : selectors) {
        if (s.letter == w.lower[1]) return s.handle(w);
    }
    return w.syntax(unknown_word);
}

bool has_prefix(const std::string& word) {
    return !word.empty() && (word[0] == '+' || word[0] == '-' || word[0] == '=');
}

// The line on standard error that names the word a syntax error stopped at.
void report_syntax_word(const operations& ops, const std::string& word, const char* why) {
    ops.report("Syntax error at \"" + word + "\": " + why);
}

}  // namespace

int run_korvane(const std::vector<std::string>& args, const operations& ops) {
    if (args.empty()) {
        print_help();
        return status_done;
    }
    if (!has_prefix(args[0])) {
        report_syntax_word(ops, args[0], "the first word begins with '+', '-' or '='");
        report_syntax_error();
        return status_syntax_error;
    }
    ops.set_locale(start_locale);
    walk w{args, ops, {}, 0, {}};
    // Whatever way the run ends, an operation that failed in it tells in the status.
    const auto status = [&w] { return w.state.any_failed ? status_operation_failed : status_done; };
    for (; w.pos < args.size(); ++w.pos) {
        switch (dispatch_word(w)) {
            case outcome::next:
                break;
            case outcome::result_line:
                std::fputs(w.state.last_result ? failure_line : success_line, stdout);
                break;
            case outcome::finished:
                return status();
            case outcome::help:
                print_help();
                return status();
            case outcome::examples:
                print_examples();
                return status();
            case outcome::syntax_error:
                report_syntax_word(ops, args[w.word], w.syntax_why ? w.syntax_why : unknown_word);
                report_syntax_error();
                return status_syntax_error;
        }
    }
    if (w.state.force_refresh) w.state.environment_changed = true;
    if (!w.state.no_refresh && w.state.environment_changed) ops.broadcast_environment_change();
    return status();
}

int korvane_main(int argc, char** argv) {
    // A program may be started with no argument vector at all, not even its own name.
    const std::vector<std::string> args = program_arguments(argc, argv);
    int status = run_korvane(args, default_operations());
    std::fflush(stdout);
    return status;
}

}  // namespace korvane
