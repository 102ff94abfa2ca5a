// Runtime services on Windows, through the C runtime.
#include <direct.h>
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ruvo/platform/runtime.h"

namespace ruvo {

namespace {

// 1970-01-01 in FILETIME ticks (100 ns since 1601).
constexpr std::int64_t filetime_unix_epoch = 116444736000000000;

// The program _spawnvp would start for a bare name: the current directory first, then
// PATH, the name as given when it has an extension, else with each extension the runtime
// tries. Empty when it is found nowhere (or the name holds a directory).
std::string search_program(const std::string& name) {
    if (name.find_first_of("/\\:") != std::string::npos) return std::string();
    static const char* const with_extension[] = {""};
    static const char* const bare[] = {".com", ".exe", ".bat", ".cmd"};
    bool has_extension = name.find('.') != std::string::npos;
    const char* const* first = has_extension ? with_extension : bare;
    std::size_t count = has_extension ? 1 : 4;
    for (std::size_t i = 0; i < count; ++i) {
        char found[_MAX_PATH] = "";
        _searchenv((name + first[i]).c_str(), "PATH", found);
        if (found[0]) return found;
    }
    return std::string();
}

}  // namespace

int spawn_wait(const std::vector<std::string>& args) {
    if (args.empty() || args[0].empty()) return -1;
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    // The runtime joins the arguments with blanks; the child splits them again. The
    // program is looked up here and started by its full name: msvcrt's own PATH walk in
    // _spawnvp fails on every second call under Wine for a program in a folder of a long
    // name. The child still sees the name as written in argument zero.
    std::string program = search_program(args[0]);
    intptr_t rc = program.empty() ? _spawnvp(_P_WAIT, argv[0], argv.data())
                                  : _spawnv(_P_WAIT, program.c_str(), argv.data());
    return static_cast<int>(rc);
}

int make_scratch_name(const char* name_template, std::string& name) {
    std::size_t length = std::strlen(name_template);
    if (length < 6 || std::strcmp(name_template + length - 6, "XXXXXX") != 0) return 1;
    // _mktemp only finds a free name; creating the file at once keeps it ours.
    for (int attempt = 0; attempt < 26; ++attempt) {
        std::vector<char> buffer(name_template, name_template + length + 1);
        if (!_mktemp(buffer.data())) return 1;
        int fd = _open(buffer.data(), _O_CREAT | _O_EXCL | _O_WRONLY, _S_IREAD | _S_IWRITE);
        if (fd >= 0) {
            _close(fd);
            name = buffer.data();
            return 0;
        }
        if (errno != EEXIST) return 1;
    }
    return 1;
}

int list_directory(const char* pattern, std::vector<dir_entry>& entries) {
    entries.clear();
    _finddata_t data;
    intptr_t handle = _findfirst(pattern, &data);
    if (handle == -1) return errno == ENOENT ? 0 : 1;
    do {
        dir_entry entry;
        entry.name = data.name;
        entry.is_directory = (data.attrib & _A_SUBDIR) != 0;
        entries.push_back(entry);
    } while (_findnext(handle, &data) == 0);
    _findclose(handle);
    std::sort(entries.begin(), entries.end(),
              [](const dir_entry& a, const dir_entry& b) { return a.name < b.name; });
    return 0;
}

int get_current_dir(std::string& dir) {
    char* buffer = _getcwd(nullptr, 0);
    if (!buffer) return 1;
    dir = buffer;
    std::free(buffer);
    return 0;
}

int change_dir(const char* dir) {
    return _chdir(dir) == 0 ? 0 : 1;
}

int stat_file(const char* path, file_status& status) {
    struct _stati64 st;
    if (_stati64(path, &st) != 0) return 1;
    status.size = st.st_size;
    status.is_directory = (st.st_mode & _S_IFDIR) != 0;
    // The C runtime gives whole seconds; the file system keeps 100 ns.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExA(path, GetFileExInfoStandard, &data)) {
        std::int64_t ticks =
            (static_cast<std::int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
            data.ftLastWriteTime.dwLowDateTime;
        status.mtime = (ticks - filetime_unix_epoch) * 100;
    } else {
        status.mtime = static_cast<std::int64_t>(st.st_mtime) * 1000000000;
    }
    return 0;
}

int delete_file(const char* path) {
    return _unlink(path) == 0 ? 0 : 1;
}

int rename_file(const char* from, const char* to) {
    return std::rename(from, to) == 0 ? 0 : 1;
}

int add_exit_hook(void (*hook)()) {
    return std::atexit(hook) == 0 ? 0 : 1;
}

}  // namespace ruvo
