/*
 * Drives the environment and registry edit functions against the real registry and reads the
 * outcome back through separate registry calls, so a wrong write shows even when the function
 * reports success. One fixture works on a randomly named variable in the system and user
 * environment keys, the other on string values under a random key in HKEY_CURRENT_USER. Tests
 * prepare a starting value, run an edit, then compare the result code, the stored text and its
 * type, and often the reason or the change flag. The last test needs no registry and checks a
 * table of key names.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "korvane/environment/environment.h"
#include "korvane/environment/registry_text.h"
#include "korvane/platform/system.h"
#include "korvane/platform/test_scratch.h"
#include "korvane/registry/registry.h"

namespace korvane {
namespace {

// The defaults stand for a read that failed: a nonzero result with no type and no text.
struct stored {
    int result = -1;
    unsigned long type = reg_none;
    std::string text;
};

// Goes together with scope_root: the system variables lie under local_machine and the user's under
// current_user, so both must be given the same flag.
const char* scope_key(bool user_scope) {
    return user_scope ? user_environment_key : system_environment_key;
}
root_key scope_root(bool user_scope) {
    return user_scope ? root_key::current_user : root_key::local_machine;
}

// What the registry holds for a variable, read independently of the code under test.
stored stored_variable(const std::string& name, bool user_scope) {
    stored s;
    std::vector<char> buffer(registry_value_buffer_size);
    value_info info;
    s.result = read_key_value(buffer.data(), buffer.size(), scope_root(user_scope),
                              scope_key(user_scope), name.c_str(), &info);
    // The type and text are taken over after a successful read only, so a missing variable keeps
    // the defaults of the struct.
    if (s.result == 0) {
        s.type = info.type;
        s.text = buffer.data();
    }
    return s;
}

// A version query that fails counts as not NT, so the tests that depend on it are skipped rather
// than failed.
bool nt_family() {
    os_version version;
    return query_os_version(version) == 0 && version.platform_id == platform_win32_nt;
}

// GTEST_SKIP returns from the function it stands in, so this has to be used in the test body
// itself; inside a helper the test would run on.
#define SKIP_UNLESS_NT() \
    if (!nt_family()) GTEST_SKIP() << "Windows 9x: path edits go to AUTOEXEC.BAT"

// Scratch variables with names of their own, deleted from both scopes afterwards.
class variables_test : public test::scratch_test {
  protected:
    void SetUp() override {
        scratch_test::SetUp();
        // These two folders exist on disk because an addition refuses a folder that does not; the
        // tests use at("missing") and at("none") for the refused case.
        make_dir("bin");
        make_dir("tools");
        name_ = "KorvaneTestVar" + std::to_string(test::random_number());
    }
    void TearDown() override {
        // The results are ignored on purpose: a test seldom leaves something in both scopes, and
        // deleting what is absent is no failure here.
        for (bool user_scope : {false, true}) {
            delete_key_value(scope_root(user_scope), scope_key(user_scope), name_.c_str());
            // Edits keep the value before them under the same name in previous_values_key, for the
            // revert; it has to go as well or it would outlive the test.
            delete_key_value(scope_root(user_scope), previous_values_key, name_.c_str());
        }
        scratch_test::TearDown();
    }
    // Sets the starting value through the registry directly, so neither the change flag nor the
    // value kept for a revert comes from the preparation. A failed ASSERT here ends this helper,
    // not the test that called it.
    void put(const std::string& text, bool user_scope, unsigned long type = reg_sz) {
        ASSERT_EQ(write_key_string(text.c_str(), scope_root(user_scope), scope_key(user_scope),
                                   name_.c_str(), type),
                  0);
    }
    const char* name() const { return name_.c_str(); }

    std::string name_;
    bool changed = false;  // what the operations report
};

TEST_F(variables_test, set_and_delete_a_new_variable) {
    // A plain write takes the text as it is: the semicolon is stored and no folder is looked for,
    // unlike in a path addition.
    ASSERT_EQ(write_env_variable("C:\\some;value", name(), false, changed), 0);
    EXPECT_TRUE(changed);
    stored s = stored_variable(name_, false);
    EXPECT_EQ(s.type, reg_sz);  // a new variable is REG_SZ
    EXPECT_EQ(s.text, "C:\\some;value");
    EXPECT_NE(stored_variable(name_, true).result, 0);  // the user has none

    // The flag is cleared so that the deletion has to set it itself; otherwise the true left by
    // the write would satisfy the check below.
    changed = false;
    EXPECT_EQ(delete_env_variable(name(), false, changed), 0);
    EXPECT_TRUE(changed);
    EXPECT_NE(stored_variable(name_, false).result, 0);
}

// For the path edits, 1 means that there is no text variable to edit and 2 that the variable was
// found but the edit was refused.
TEST_F(variables_test, failures_leave_the_flag_and_the_registry_alone) {
    SKIP_UNLESS_NT();
    // "+env" and "-env" on a variable that does not exist: 1, and nothing is created.
    EXPECT_EQ(env_add_path(at("bin"), name(), false, false, changed), 1);
    EXPECT_EQ(env_remove_path(at("bin"), name(), false, changed), 1);
    EXPECT_NE(stored_variable(name_, false).result, 0);
    // Deleting a missing variable fails.
    EXPECT_NE(delete_env_variable(name(), false, changed), 0);
    // A refused edit writes nothing.
    put("a;b", false);
    EXPECT_EQ(env_add_path(at("missing"), name(), false, false, changed), 2);
    EXPECT_EQ(env_remove_path("c", name(), false, changed), 2);
    // A removal is all or nothing: "a" is in the list but "c" is not, so "a" stays too. An
    // addition of several paths behaves differently and keeps the pieces that succeed.
    EXPECT_EQ(env_remove_path("a;c", name(), false, changed), 2);
    EXPECT_EQ(stored_variable(name_, false).text, "a;b");
    // One check covers the whole test, since a call that set the flag would leave it true to the
    // end.
    EXPECT_FALSE(changed);
}

TEST_F(variables_test, the_user_scope_edits_the_users_variable_only) {
    SKIP_UNLESS_NT();
    // The system variable exists so that an edit in the user scope that fell back to it would be
    // noticed.
    put("C:\\system", false);
    // No variable of the user's own: the addition gives 1 and creates nothing.
    EXPECT_EQ(env_add_path(at("bin"), name(), true, false, changed), 1);
    EXPECT_NE(stored_variable(name_, true).result, 0);
    EXPECT_FALSE(changed);

    put("C:\\user", true);
    EXPECT_EQ(env_add_path(at("bin"), name(), true, true, changed), 0);
    EXPECT_TRUE(changed);
    EXPECT_EQ(stored_variable(name_, true).text, "C:\\user;" + at("bin"));
    EXPECT_EQ(stored_variable(name_, false).text, "C:\\system");
    EXPECT_EQ(env_remove_path("c:\\USER", name(), true, changed), 0);
    EXPECT_EQ(stored_variable(name_, true).text, at("bin"));
    EXPECT_EQ(stored_variable(name_, false).text, "C:\\system");
}

TEST_F(variables_test, an_expandable_variable_stays_expandable) {
    SKIP_UNLESS_NT();
    put("%SystemRoot%\\system32;%SystemRoot%", false, reg_expand_sz);
    // With the at_end argument false the folder goes to the front; the %SystemRoot% references
    // must come back unexpanded.
    ASSERT_EQ(env_add_path(at("bin"), name(), false, false, changed), 0);
    stored s = stored_variable(name_, false);
    EXPECT_EQ(s.type, reg_expand_sz);
    EXPECT_EQ(s.text, at("bin") + ";%SystemRoot%\\system32;%SystemRoot%");

    ASSERT_EQ(env_remove_path(at("bin"), name(), false, changed), 0);
    s = stored_variable(name_, false);
    EXPECT_EQ(s.type, reg_expand_sz);
    EXPECT_EQ(s.text, "%SystemRoot%\\system32;%SystemRoot%");

    // Replacing the whole text keeps the type of the variable being replaced, whereas a new
    // variable gets REG_SZ.
    ASSERT_EQ(write_env_variable("%SystemRoot%", name(), false, changed), 0);
    EXPECT_EQ(stored_variable(name_, false).type, reg_expand_sz);
}

TEST_F(variables_test, a_variable_that_holds_no_text_is_not_edited) {
    SKIP_UNLESS_NT();
    std::uint32_t number = 7;
    ASSERT_EQ(write_key_string("", scope_root(false), scope_key(false), name(), reg_sz), 0);
    // set_dword_value works on an open key, so the path is spelled out with its root name here
    // instead of being given as a root and a subkey.
    reg_key key = open_path_key(
        (std::string("HKEY_LOCAL_MACHINE\\") + system_environment_key).c_str(), false);
    ASSERT_TRUE(key);
    ASSERT_EQ(set_dword_value(number, key, name()), 0);
    // The folder exists, so the 1 comes from the type of the variable. The type check after it
    // shows that the number was not replaced by a string.
    EXPECT_EQ(env_add_path(at("bin"), name(), false, false, changed), 1);
    EXPECT_EQ(stored_variable(name_, false).type, reg_dword);
    EXPECT_FALSE(changed);
}

TEST_F(variables_test, several_paths_in_one_argument) {
    SKIP_UNLESS_NT();
    put("a", false);
    // The relative pieces below resolve against the scratch folder, which is why the stored text
    // is expected to hold at("bin") and at("tools").
    enter("");
    // A piece passed over fails the addition, with its reason; the others are added.
    std::string why;
    ASSERT_EQ(env_add_path(".\\bin;.\\missing;.\\tools;.\\bin", name(), false, true, changed,
                           when_missing::fail, &why),
              2);
    // There is one line for each piece passed over, in argument order and with the piece as typed.
    // The second .\bin is a duplicate of the one this same call has just added.
    EXPECT_EQ(why, ".\\missing: no such folder\nthe system variable " + std::string(name()) +
                       ": already holds .\\bin");
    EXPECT_EQ(stored_variable(name_, false).text, "a;" + at("bin") + ";" + at("tools"));
    // Traced on "a;BIN;TOOLS": without the last entry it is "a;BIN;", and without "a" it is
    // "BIN;". The separator after a removed entry goes, the one before it stays, hence the
    // semicolon at the end.
    ASSERT_EQ(env_remove_path(".\\tools;a", name(), false, changed), 0);
    EXPECT_EQ(stored_variable(name_, false).text, at("bin") + ";");
}

TEST_F(variables_test, a_list_is_read_up_to_the_limit_in_characters_as_the_system_counts) {
    SKIP_UNLESS_NT();
    // 20,000 Chinese characters: 60,000 bytes of UTF-8, 20,000 units of the wide form.
    std::string list;
    for (int i = 0; i < 20000; ++i) list += "\xe4\xb8\xad";
    // Tells whether the program counts this text in characters. Where it does not, the list is
    // over the limit, the addition must give 1, and the rest of the test does not apply.
    const bool wide = program_text_length(list) == 20000;
    put(list, false);
    enter("");
    std::string why;
    EXPECT_EQ(env_add_path(".\\bin", name(), false, true, changed, when_missing::fail, &why),
              wide ? 0 : 1)
        << why;
    if (!wide) return;
    // stored_variable would not do here: its buffer is registry_value_buffer_size long, at most
    // 32768, and this text takes more than 60,000 bytes.
    string_value after;
    ASSERT_EQ(read_string_state(after, scope_root(false), scope_key(false), name(), "", nullptr),
              0);
    // A plain truth check, so that a failure does not print two texts of this length.
    EXPECT_TRUE(after.text == list + ";" + at("bin"));
}

// Values of the tests below live in a key of their own, so deleting that key cleans up after them.
class value_edit_test : public test::scratch_test {
  protected:
    void SetUp() override {
        scratch_test::SetUp();
        make_dir("bin");
        key_ =
            "HKEY_CURRENT_USER\\Software\\KorvaneTest\\env" + std::to_string(test::random_number());
    }
    void TearDown() override {
        delete_path_key(key_.c_str());
        scratch_test::TearDown();
    }
    // Unlike stored_variable, this fills in the type and text even when the read failed, so check
    // the result first. A null name reads the default value.
    stored value(const char* name) {
        stored s;
        // The buffer starts zeroed, so it is a valid empty string if the read writes nothing.
        std::vector<char> buffer(registry_value_buffer_size);
        value_info info;
        s.result = read_path_value(buffer.data(), buffer.size(), key_.c_str(), name, &info);
        s.type = info.type;
        s.text = buffer.data();
        return s;
    }
    std::string key_;
};

TEST_F(value_edit_test, regp_edits_an_existing_string_value) {
    // A value that does not exist yet is made, expandable, holding the one folder.
    EXPECT_EQ(remove_path_from_value(at("bin"), key_.c_str(), "New"), 1);
    // The folder is checked before the value is made, so a refused addition does not leave an
    // empty "New" behind.
    EXPECT_EQ(add_path_to_value(at("missing"), key_.c_str(), "New", false), 2);
    EXPECT_NE(value("New").result, 0);  // nothing written
    EXPECT_EQ(add_path_to_value(at("bin"), key_.c_str(), "New", false), 0);
    EXPECT_EQ(value("New").text, at("bin"));
    EXPECT_EQ(value("New").type, reg_expand_sz);

    ASSERT_EQ(write_path_string("C:\\one", key_.c_str(), "List"), 0);
    EXPECT_EQ(add_path_to_value(at("bin"), key_.c_str(), "List", true), 0);
    EXPECT_EQ(value("List").text, "C:\\one;" + at("bin"));
    EXPECT_EQ(add_path_to_value(at("missing"), key_.c_str(), "List", true), 2);
    // The list goes from "C:\one;BIN" to "BIN"; the same removal again then finds no such entry
    // and gives 2.
    EXPECT_EQ(remove_path_from_value("c:\\ONE", key_.c_str(), "List"), 0);
    EXPECT_EQ(value("List").text, at("bin"));
    EXPECT_EQ(remove_path_from_value("C:\\one", key_.c_str(), "List"), 2);

    // The default value, when no name is given.
    ASSERT_EQ(write_path_string("d", key_.c_str(), nullptr), 0);
    EXPECT_EQ(add_path_to_value(at("bin"), key_.c_str(), nullptr, false), 0);
    EXPECT_EQ(value(nullptr).text, at("bin") + ";d");
    EXPECT_EQ(add_path_to_value(at("bin"), "HKLM\\Software", nullptr, false), 1);
}

TEST_F(value_edit_test, regp_keeps_an_expandable_type) {
    reg_key key = open_path_key(key_.c_str(), false);
    ASSERT_TRUE(key);
    ASSERT_EQ(set_expand_string_value("%ProgramFiles%\\x", key, "List"), 0);
    // Closed before the edit, which opens the key by its path, so no handle of the test is still
    // on it.
    key.close();
    ASSERT_EQ(add_path_to_value(at("bin"), key_.c_str(), "List", true), 0);
    stored s = value("List");
    EXPECT_EQ(s.type, reg_expand_sz);
    EXPECT_EQ(s.text, "%ProgramFiles%\\x;" + at("bin"));
}

// The edit buffer holds edit_buffer_size - 1 characters: an edit whose result would need more
// fails as a refused edit does, and nothing is written.
TEST_F(value_edit_test, an_edit_past_the_edit_buffer_writes_nothing) {
    ASSERT_EQ(write_path_string("C:\\one", key_.c_str(), "List"), 0);
    std::string subkey;
    // edit_string_value takes the root and the subkey apart. The assertion after this guards the
    // dereference of the optional.
    const std::optional<root_key> root = split_key_path(key_.c_str(), subkey);
    ASSERT_TRUE(root);
    // Makes an edit that pads the text to a given length and accepts it by returning 0, so a 2 can
    // come only from the length check in edit_string_value. The size is captured by value because
    // the returned lambda outlives this call.
    const auto grow_to = [](std::size_t size) {
        return [size](std::string& text) {
            text.resize(size, 'x');
            return 0;
        };
    };
    // The two sizes sit on either side of the limit: one character too many is refused, one fewer
    // is written.
    EXPECT_EQ(edit_string_value(*root, subkey.c_str(), "List", grow_to(edit_buffer_size)), 2);
    EXPECT_EQ(value("List").text, "C:\\one");
    EXPECT_EQ(edit_string_value(*root, subkey.c_str(), "List", grow_to(edit_buffer_size - 1)), 0);
}

// Each edit keeps the value before it; -revert puts it back and keeps what it replaced.
TEST_F(variables_test, revert_undoes_the_last_change_and_then_redoes_it) {
    SKIP_UNLESS_NT();
    std::string why;
    EXPECT_EQ(revert_env_variable(name(), false, changed, &why), 1);
    EXPECT_EQ(why, "the system variable " + name_ + ": Korvane has made no change to undo");
    put("%old%", false, reg_expand_sz);
    // The write keeps "%old%" and its type. The first revert restores both and keeps "new"; the
    // second swaps them back, leaving "%old%" as the kept value for the end of the test.
    ASSERT_EQ(write_env_variable("new", name(), false, changed), 0);
    ASSERT_EQ(revert_env_variable(name(), false, changed), 0);
    EXPECT_EQ(stored_variable(name_, false).text, "%old%");
    EXPECT_EQ(stored_variable(name_, false).type, reg_expand_sz);
    ASSERT_EQ(revert_env_variable(name(), false, changed), 0);
    EXPECT_EQ(stored_variable(name_, false).text, "new");
    // A variable that a path addition made is deleted again; the user scope has its own.
    ASSERT_EQ(env_add_path(at("bin"), name(), true, false, changed, when_missing::create), 0);
    // A variable made by a path addition is expandable, while one made by write_env_variable is
    // REG_SZ.
    EXPECT_EQ(stored_variable(name_, true).type, reg_expand_sz);
    // What was kept is that the variable did not exist, so undoing the addition deletes it.
    ASSERT_EQ(revert_env_variable(name(), true, changed), 0);
    EXPECT_NE(stored_variable(name_, true).result, 0);
    EXPECT_EQ(stored_variable(name_, false).text, "new");
    // A failed edit keeps nothing.
    ASSERT_EQ(env_add_path(at("missing"), name(), false, false, changed), 2);
    // Had the failed addition kept the current value, this revert would give "new" again instead
    // of "%old%".
    ASSERT_EQ(revert_env_variable(name(), false, changed), 0);
    EXPECT_EQ(stored_variable(name_, false).text, "%old%");
}

TEST_F(variables_test, failures_say_why) {
    SKIP_UNLESS_NT();
    // The same string serves all the calls; since the whole text is compared, a reason has to
    // replace the one before it, not follow it.
    std::string why;
    EXPECT_EQ(env_add_path(at("bin"), name(), false, false, changed, when_missing::fail, &why), 1);
    EXPECT_EQ(why, "the system variable " + name_ + ": no such variable");
    put(at("bin"), false);
    // A backslash at the end does not make a different folder, so this is a duplicate; the reason
    // still quotes the path as it was given.
    EXPECT_EQ(
        env_add_path(at("bin") + "\\", name(), false, false, changed, when_missing::fail, &why), 2);
    EXPECT_EQ(why, "the system variable " + name_ + ": already holds " + at("bin") + "\\");
    EXPECT_EQ(env_add_path(at("none"), name(), false, false, changed, when_missing::fail, &why), 2);
    EXPECT_EQ(why, at("none") + ": no such folder");
    EXPECT_EQ(env_remove_path(at("tools"), name(), false, changed, &why), 2);
    EXPECT_EQ(why, "the system variable " + name_ + ": does not hold " + at("tools"));
    // The system variable of this name still exists, so the failure shows that the user scope is
    // looked at alone. A deletion gives 2 for a missing variable, where the path edits give 1.
    EXPECT_EQ(delete_env_variable(name(), true, changed, &why), 2);
    EXPECT_EQ(why, "the user variable " + name_ + ": no such variable");
}

TEST_F(variables_test, show_gives_each_entry_its_state) {
    SKIP_UNLESS_NT();
    std::vector<path_entry> entries;
    EXPECT_EQ(list_path_entries(name(), false, entries), 1);
    // Five entries come out of this: the empty one between two semicolons counts, but the
    // semicolon at the end does not start a sixth.
    put(at("bin") + ";" + at("nothere") + ";;" + at("BIN") + "\\;" + at("tools") + ";", false);
    ASSERT_EQ(list_path_entries(name(), false, entries), 0);
    using st = path_entry::state;
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].what, st::exists);
    EXPECT_EQ(entries[1].what, st::missing);
    EXPECT_EQ(entries[2].what, st::empty);
    EXPECT_EQ(entries[3].what, st::duplicate);
    // The number of the earlier entry counts from 1, so this points at entries[0]. BIN with a
    // backslash matches bin, as letter case and a final backslash are ignored.
    EXPECT_EQ(entries[3].first, 1u);
    EXPECT_EQ(entries[3].text, at("BIN") + "\\");
    EXPECT_EQ(entries[4].what, st::exists);
}

TEST(names_environment_key, the_two_environment_keys_in_any_letter_case) {
    const struct {
        const char* key;
        // With or_above set, a key that contains an environment key counts too, since deleting it
        // would take the environment key along. That is why CurrentControlSet appears twice with
        // opposite answers.
        bool or_above;
        bool names;
    } cases[] = {
        {"HKEY_CURRENT_USER\\Environment", false, true},
        {"HKEY_CURRENT_USER\\environment\\", false, true},
        {"hkey_local_machine\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment",
         false, true},
        {"HKEY_LOCAL_MACHINE\\Environment", false, false},
        {"HKEY_CURRENT_USER\\Environment\\Sub", false, false},
        {"HKEY_CURRENT_USER\\Environmental", false, false},
        {"HKEY_CURRENT_USER\\", true, true},
        {"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet", true, true},
        {"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet", false, false},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE", true, false},
        {"HKCU\\Environment", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names_environment_key(c.key, c.or_above), c.names) << c.key;
}

}  // namespace
}  // namespace korvane
