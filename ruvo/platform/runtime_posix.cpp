// Runtime services on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "ruvo/platform/runtime.h"

extern char** environ;

namespace ruvo {
namespace {

// Stage 1 takes and gives back the same few buffers for every input file; with the C
// library's defaults each round maps or trims memory anew (system calls and page faults for
// every file). They are kept instead.
[[maybe_unused]] const bool heap_kept = [] {
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    return true;
}();

bool ends_with_exe(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".exe";
}

bool is_program_file(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The first program file of that name in the folders of PATH, or empty. Empty elements
// would be the current folder, the document's folder: they are passed over.
std::string search_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "/bin:/usr/bin";
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        std::string dir = list.substr(start, end - start);
        start = end + 1;
        if (dir.empty()) continue;
        std::string candidate = dir + (dir.back() == '/' ? "" : "/") + name;
        if (is_program_file(candidate)) return candidate;
    }
    return std::string();
}

// The file that name starts: along PATH for a name without a folder, else as given; a
// name ending in ".exe" that is found nowhere is looked up once more without it. Empty
// when neither exists. Stage 1 starts the same two tools for every input file, so what
// was found is kept for the same PATH (forget drops it again).
std::string find_program(const std::string& name, bool forget = false) {
    static std::string cached_path;
    static std::map<std::string, std::string> found;
    const char* path = std::getenv("PATH");
    if (!path || cached_path != path) {
        found.clear();
        cached_path = path ? path : "";
    }
    if (forget) found.erase(name);
    auto it = found.find(name);
    if (it != found.end()) return it->second;
    auto look = [](const std::string& n) {
        if (n.find('/') != std::string::npos) return is_program_file(n) ? n : std::string();
        return search_path(n);
    };
    std::string file = look(name);
    if (file.empty() && ends_with_exe(name)) file = look(name.substr(0, name.size() - 4));
    if (!file.empty()) found[name] = file;
    return file;
}

// Starts file with args; 0 and the pid, or the error number.
int start(const std::string& file, const std::vector<std::string>& args, pid_t& pid) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return posix_spawn(&pid, file.c_str(), nullptr, nullptr, argv.data(), environ);
}

int wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

int spawn_wait(const std::vector<std::string>& args) {
    if (args.empty() || args[0].empty()) return -1;
    // What a Windows child would see: the arguments joined with single blanks, split
    // again by its C runtime.
    std::string line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) line += ' ';
        line += args[i];
    }
    std::vector<std::string> child_args = split_windows_command_line(line);
    std::fflush(stdout);
    std::fflush(stderr);
    std::string file = find_program(args[0]);
    if (file.empty()) return -1;
    // latex.exe is TeX Live's latex here; it also sees itself named so.
    if (ends_with_exe(args[0]) && !ends_with_exe(file) && ends_with_exe(child_args[0]))
        child_args[0].resize(child_args[0].size() - 4);
    pid_t pid = 0;
    int rc = start(file, child_args, pid);
    if (rc != 0) {
        // Moved or removed since it was found (a long watch): one fresh search.
        std::string again = find_program(args[0], true);
        if (again.empty() || start(again, child_args, pid) != 0) return -1;
    }
    return wait_for(pid);
}

namespace {

// A new file of a unique name from name_template (last six characters "XXXXXX"), made by
// mkstemp: O_CREAT|O_EXCL, so no existing name is taken and no link followed, and private to
// its owner. Its descriptor (and name), or -1.
int open_unique(const char* name_template, std::string& name) {
    std::size_t length = std::strlen(name_template);
    if (length < 6 || std::strcmp(name_template + length - 6, "XXXXXX") != 0) return -1;
    std::vector<char> buffer(name_template, name_template + length + 1);
    int fd = mkstemp(buffer.data());
    if (fd >= 0) name = buffer.data();
    return fd;
}

}  // namespace

int make_scratch_name(const char* name_template, std::string& name) {
    std::string made;
    int fd = open_unique(name_template, made);
    if (fd < 0) return 1;
    close(fd);
    name = made;
    return 0;
}

std::FILE* create_unique_file(const char* name_template, const char* mode, std::string& name) {
    std::string made;
    int fd = open_unique(name_template, made);
    if (fd < 0) return nullptr;
    // mkstemp keeps the file private; the user's outputs get what a new file gets.
    mode_t mask = umask(0);
    umask(mask);
    std::FILE* f = fchmod(fd, 0666 & ~mask) == 0 ? fdopen(fd, mode) : nullptr;
    if (!f) {
        close(fd);
        unlink(made.c_str());
        return nullptr;
    }
    name = made;
    return f;
}

int replace_file(const char* from, const char* to) {
    // The new file takes the access rights of the file it replaces (not of what a link there
    // points to; a link is replaced, never followed).
    struct stat st;
    if (lstat(to, &st) == 0 && S_ISREG(st.st_mode) && chmod(from, st.st_mode & 0777) != 0) return 1;
    return std::rename(from, to) == 0 ? 0 : 1;
}

bool is_symbolic_link(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

int sync_file(const char* path) {
    // Reading is enough to sync, and a file made read-only on the way can still be synced.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return 1;
    // A file system or device that cannot sync has nothing more to give.
    bool ok = fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    close(fd);
    return ok ? 0 : 1;
}

int list_directory(const char* pattern, std::vector<dir_entry>& entries) {
    entries.clear();
    std::string dir = ".";
    std::string prefix;
    const char* name_pattern = pattern;
    if (const char* slash = std::strrchr(pattern, '/')) {
        dir.assign(pattern, slash - pattern + 1);
        prefix = dir;
        name_pattern = slash + 1;
    }
    DIR* handle = opendir(dir.c_str());
    if (!handle) return 1;
    while (dirent* e = readdir(handle)) {
        // File names here compare exactly: RUVOTEMP_x is not one of ours.
        if (!wildcard_match(name_pattern, e->d_name, false)) continue;
        dir_entry entry;
        entry.name = e->d_name;
        struct stat st;
        entry.is_directory = stat((prefix + entry.name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        entries.push_back(entry);
    }
    closedir(handle);
    std::sort(entries.begin(), entries.end(),
              [](const dir_entry& a, const dir_entry& b) { return a.name < b.name; });
    return 0;
}

int get_current_dir(std::string& dir) {
    std::vector<char> buffer(4096);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size())) {
            dir = buffer.data();
            return 0;
        }
        if (errno != ERANGE || buffer.size() > (1u << 20)) return 1;
        buffer.resize(buffer.size() * 2);
    }
}

int change_dir(const char* dir) {
    return chdir(dir) == 0 ? 0 : 1;
}

int stat_file(const char* path, file_status& status) {
    struct stat st;
    if (stat(path, &st) != 0) return 1;
    status.size = st.st_size;
    status.mtime = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    status.is_directory = S_ISDIR(st.st_mode);
    status.is_regular = S_ISREG(st.st_mode);
    return 0;
}

int delete_file(const char* path) {
    return unlink(path) == 0 ? 0 : 1;
}

int rename_file(const char* from, const char* to) {
    return std::rename(from, to) == 0 ? 0 : 1;
}

int copy_file_mode(const char* from, const char* to) {
    struct stat st;
    if (stat(from, &st) != 0) return 1;
    return chmod(to, st.st_mode & 07777) == 0 ? 0 : 1;
}

int add_exit_hook(void (*hook)()) {
    return std::atexit(hook) == 0 ? 0 : 1;
}

}  // namespace ruvo
