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
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ruvo/platform/runtime.h"

namespace ruvo {

namespace {

// 1970-01-01 in FILETIME ticks (100 ns since 1601).
constexpr std::int64_t filetime_unix_epoch = 116444736000000000;

bool is_program_file(const std::string& path) {
    struct _stati64 st;
    return _stati64(path.c_str(), &st) == 0 && (st.st_mode & _S_IFDIR) == 0;
}

// The program for a bare name, searched along PATH only: the C runtime would look in the
// current folder first, and that is the document's folder, where anything may have been
// unpacked with it (Windows itself skips it with NoDefaultCurrentDirectoryInExePath). The
// name as given when it has an extension, else with each extension the runtime tries.
// Empty when it is found nowhere.
std::string search_program(const std::string& name) {
    static const char* const with_extension[] = {""};
    static const char* const bare[] = {".com", ".exe", ".bat", ".cmd"};
    bool has_extension = name.find('.') != std::string::npos;
    const char* const* extensions = has_extension ? with_extension : bare;
    std::size_t count = has_extension ? 1 : 4;
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "";
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        std::string dir = list.substr(start, end - start);
        start = end + 1;
        if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"')
            dir = dir.substr(1, dir.size() - 2);
        if (dir.empty()) continue;
        if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
        for (std::size_t i = 0; i < count; ++i) {
            std::string candidate = dir + name + extensions[i];
            if (is_program_file(candidate)) return candidate;
        }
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
    // The runtime joins the arguments with blanks; the child splits them again. A bare
    // name is looked up here and started by its full name (msvcrt's own PATH walk in
    // _spawnvp also fails on every second call under Wine for a program in a folder of a
    // long name); a name with a folder is the caller's choice and runs as given. The child
    // still sees the name as written in argument zero.
    std::string program = args[0];
    if (program.find_first_of("/\\:") == std::string::npos) {
        program = search_program(program);
        if (program.empty()) return -1;
    }
    // -1 with errno set is a start that failed (a child's own exit code -1 comes back as
    // 0xFFFFFFFF and sets no errno). Under Wine about one start in several thousand fails
    // so although the program is there; nothing ran, so the start is tried again while the
    // program file exists.
    constexpr int starts = 3;
    std::intptr_t result = -1;
    for (int attempt = 0; attempt < starts; ++attempt) {
        if (attempt > 0) {
            if (!is_program_file(program)) break;
            Sleep(20 * attempt);
        }
        errno = 0;
        result = _spawnv(_P_WAIT, program.c_str(), argv.data());
        if (result != -1 || errno == 0) break;
    }
    return static_cast<int>(result);
}

namespace {

// A new file of a unique name from name_template (last six characters "XXXXXX"), opened
// with _O_CREAT | _O_EXCL and flags. _mktemp only finds a free name; _O_EXCL (CREATE_NEW,
// which fails on any existing name, a link included) keeps it ours. Its descriptor (and
// name), or -1.
int open_unique(const char* name_template, int flags, std::string& name) {
    std::size_t length = std::strlen(name_template);
    if (length < 6 || std::strcmp(name_template + length - 6, "XXXXXX") != 0) return -1;
    for (int attempt = 0; attempt < 26; ++attempt) {
        std::vector<char> buffer(name_template, name_template + length + 1);
        if (!_mktemp(buffer.data())) return -1;
        int fd = _open(buffer.data(), _O_CREAT | _O_EXCL | flags, _S_IREAD | _S_IWRITE);
        if (fd >= 0) {
            name = buffer.data();
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

}  // namespace

int make_scratch_name(const char* name_template, std::string& name) {
    std::string made;
    int fd = open_unique(name_template, _O_WRONLY, made);
    if (fd < 0) return 1;
    _close(fd);
    name = made;
    return 0;
}

std::FILE* create_unique_file(const char* name_template, const char* mode, std::string& name) {
    int text_mode = std::strchr(mode, 'b') ? _O_BINARY : _O_TEXT;
    std::string made;
    int fd = open_unique(name_template, _O_RDWR | _O_NOINHERIT | text_mode, made);
    if (fd < 0) return nullptr;
    std::FILE* f = _fdopen(fd, mode);
    if (!f) {
        _close(fd);
        _unlink(made.c_str());
        return nullptr;
    }
    name = made;
    return f;
}

// The C runtime's rename refuses an existing target; deleting it first would leave a moment
// without the user's file. ReplaceFileA keeps the replaced file's access rights and
// attributes; it needs an existing file (not a link) there, and when it fails without a
// change, the move does the work as for a new file.
int replace_file(const char* from, const char* to) {
    DWORD attributes = GetFileAttributesA(to);
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        !(attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) &&
        ReplaceFileA(to, from, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
        return 0;
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}

bool is_symbolic_link(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// FlushFileBuffers needs a handle that may write; the file's other handles are closed.
int sync_file(const char* path) {
    HANDLE file =
        CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    bool ok = FlushFileBuffers(file) != 0;
    CloseHandle(file);
    return ok ? 0 : 1;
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
    status.is_regular = (st.st_mode & _S_IFREG) != 0;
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

// A file here has no owner's access rights to copy.
int copy_file_mode(const char*, const char*) {
    return 0;
}

int add_exit_hook(void (*hook)()) {
    return std::atexit(hook) == 0 ? 0 : 1;
}

}  // namespace ruvo
