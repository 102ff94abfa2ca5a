// Runtime services on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ruvo/platform/runtime.h"

extern char** environ;

namespace ruvo {
namespace {

bool ends_with_exe(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".exe";
}

// Starts file with args; 0 and the pid, or the error number.
int start(const std::string& file, const std::vector<std::string>& args, pid_t& pid) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return posix_spawnp(&pid, file.c_str(), nullptr, nullptr, argv.data(), environ);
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
    pid_t pid = 0;
    int rc = start(args[0], child_args, pid);
    if (rc == ENOENT && ends_with_exe(args[0])) {
        // latex.exe is TeX Live's latex here; it also sees itself named so.
        std::string file = args[0].substr(0, args[0].size() - 4);
        if (ends_with_exe(child_args[0])) child_args[0].resize(child_args[0].size() - 4);
        rc = start(file, child_args, pid);
    }
    if (rc != 0) return -1;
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
