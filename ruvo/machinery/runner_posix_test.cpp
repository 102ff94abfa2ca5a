#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

#include "ruvo/machinery/command_runner.h"
#include "ruvo/machinery/test_support.h"

namespace ruvo {
namespace {

// A name without a directory is searched along PATH; "argrec.exe" finds argrec here.
class path_search_test : public testing_support::scratch_folder_test {};

TEST_F(path_search_test, bare_name_finds_the_program_without_exe) {
    std::string old_path = getenv("PATH") ? getenv("PATH") : "";
    std::string path = std::string(PROJECT_BINARY_DIR) + "/bin:" + old_path;
    setenv("PATH", path.c_str(), 1);
    command_runner runner(system_world(), false);
    EXPECT_EQ(runner.run_command("argrec \"two words\"", on_failure::abort), 0);
    EXPECT_EQ(runner.run_command("argrec.exe x", on_failure::abort), 0);
    EXPECT_EQ(read("argrec.log"), "argrec\n[two words]\nargrec\n[x]\n");
    setenv("PATH", old_path.c_str(), 1);
}

// A shell script that appends its own name to ran.log.
void write_tool(const std::string& path, const std::string& name) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "#!/bin/sh\necho " << name << " >> \"$RAN_LOG\"\n";
    chmod(path.c_str(), 0755);
}

// Which file a name starts: NAME.exe anywhere on PATH before NAME, the folders of PATH
// only (an empty element is not the current folder), and -1 with nothing found.
TEST_F(path_search_test, one_search_finds_the_file_by_the_exe_rule) {
    std::string old_path = getenv("PATH") ? getenv("PATH") : "";
    std::string here = std::filesystem::current_path().string();
    setenv("RAN_LOG", (here + "/ran.log").c_str(), 1);
    write_tool(here + "/a/tool", "a/tool");
    write_tool(here + "/b/tool.exe", "b/tool.exe");
    write_tool(here + "/other", "cwd/other");
    write_tool(here + "/c/other", "c/other");
    struct {
        const char* path;
        const char* command;
        int result;
        const char* ran;
    } cases[] = {
        {"a:b", "tool", 0, "b/tool.exe\n"},
        {"a", "tool", 0, "a/tool\n"},
        {"a:b", "tool.exe", 0, "b/tool.exe\n"},
        {":c", "other", 0, "c/other\n"},
        {":", "other", -1, ""},
        {"a", "missing", -1, ""},
    };
    command_runner runner(system_world(), false);
    for (const auto& c : cases) {
        std::string path;
        for (const char* p = c.path; *p; ++p)
            path += *p == ':' ? std::string(":") : here + "/" + *p;
        setenv("PATH", (path + ":/bin:/usr/bin").c_str(), 1);
        std::filesystem::remove("ran.log");
        EXPECT_EQ(runner.run_command(c.command, on_failure::go_on), c.result) << c.command;
        EXPECT_EQ(read("ran.log"), c.ran) << c.path << " " << c.command;
    }
    setenv("PATH", old_path.c_str(), 1);
}

}  // namespace
}  // namespace ruvo
