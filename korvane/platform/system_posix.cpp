// System services on POSIX, showing the file system as Wine shows it to a Windows program.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "korvane/platform/system.h"

// The C library's table of NAME=value strings. getenv matches a name in its exact case, so
// get_env_var and set_env_var walk this table themselves to find other spellings.
extern char** environ;

namespace korvane {

namespace {

// On an empty path isalpha sees the terminator and is false, so path[1] is not read.
bool has_drive(const char* path) {
    return std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

std::string drive_c_folder() {
    return korvane_home() + "/drive_c";
}

// The folder a drive letter is mapped to, or empty when the drive is absent.
std::string drive_folder(char letter) {
    // Each mapped folder ends in a slash, so that unix_path can append the rest of the path
    // directly: with C:\Work\a the result is drive_c/ followed by Work/a, and Z:\tmp is / followed
    // by tmp.
    switch (std::toupper(static_cast<unsigned char>(letter))) {
        case 'Z':
            return "/";
        case 'C':
            return drive_c_folder() + "/";
        default:
            return std::string();
    }
}

// lstat does not follow a link, so a link whose target is gone still counts as existing and
// fold_case keeps its name as written.
bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The name in `dir` that equals `name` without regard to case, or empty.
std::string find_name_no_case(const std::string& dir, const std::string& name) {
    // An empty `dir` means the first component of a relative path, which is looked up in the
    // current directory. The pointer closes the directory on each way out, and closedir is not
    // called when opendir failed.
    std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.empty() ? "." : dir.c_str()), closedir);
    if (!d) return std::string();
    while (const dirent* e = readdir(d.get())) {
        // The name is copied into the result before the directory is closed. With several matches
        // the order of readdir decides, which is not alphabetical.
        if (strcasecmp(e->d_name, name.c_str()) == 0) return e->d_name;
    }
    return std::string();
}

// Windows names are found without regard to case: where a component does not exist as
// written, the first one of the same name in another case is taken.
std::string fold_case(const std::string& path) {
    // A path that exists as written is returned at once, so the folder scans below are paid for by
    // misspelled or new names.
    if (path.empty() || exists(path)) return path;
    // `done` is the part already matched to real names. With a folder /tmp/foo on disk, /tmp/Foo/x
    // takes it from "/" through "/tmp/" to "/tmp/foo/".
    std::string done = path[0] == '/' ? "/" : "";
    size_t pos = path[0] == '/' ? 1 : 0;
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(pos, slash - pos);
        if (!part.empty()) {
            std::string candidate = done + part;
            if (!exists(candidate)) {
                std::string other = find_name_no_case(done, part);
                // Nothing can exist below a missing component, so the remainder keeps its
                // spelling. This lets a new file be created under the name given: where only /work
                // exists, /Work/New/a becomes /work/New/a.
                if (other.empty()) return done + path.substr(pos);
                candidate = done + other;
            }
            done = candidate;
        }
        // The slash goes back after empty components too, so doubled and final slashes survive. At
        // the last component `slash` equals the size, nothing is added and the next `pos` ends the
        // loop.
        if (slash < path.size()) done += '/';
        pos = slash + 1;
    }
    return done;
}

// The Unix path of a Windows-form path; false when its drive is absent.
bool unix_path(const char* path, std::string& out) {
    std::string rest;
    out.clear();
    if (has_drive(path)) {
        out = drive_folder(path[0]);
        if (out.empty()) return false;
        rest = path + 2;
        while (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) rest.erase(0, 1);
    } else {
        // Without a drive letter the path stays relative to the process's directory, or absolute
        // when it starts with a separator: \tmp becomes /tmp.
        rest = path;
    }
    for (char& c : rest) {
        if (c == '\\') c = '/';
    }
    out += rest;
    // Folding comes last because fold_case splits at '/' and must see the whole Unix path.
    out = fold_case(out);
    return true;
}

// The Windows form of an absolute Unix path: C: inside drive_c, else Z:.
std::string windows_path(const std::string& path) {
    std::string result;
    // getcwd gives a path with its links resolved, so drive_c has to be resolved as well before
    // the two are compared. realpath allocates the result with malloc, hence free. If drive_c does
    // not exist the result is null and the path falls to Z:.
    std::unique_ptr<char, void (*)(void*)> c(realpath(drive_c_folder().c_str(), nullptr),
                                             std::free);
    std::string c_root = c ? c.get() : std::string();
    // The character after the prefix must be a slash or the end. Otherwise, with a root of
    // /h/drive_c, the folder /h/drive_c2 would be shown as "C:2".
    if (!c_root.empty() && path.compare(0, c_root.size(), c_root) == 0 &&
        (path.size() == c_root.size() || path[c_root.size()] == '/')) {
        result = "C:" + path.substr(c_root.size());
        if (result.size() == 2) result += '/';
    } else {
        result = "Z:" + path;
    }
    for (char& c2 : result) {
        if (c2 == '/') c2 = '\\';
    }
    return result;
}

// The size test asks for at least one character before the suffix, so ".exe" alone does not count,
// and it keeps the subtraction from going below zero.
bool ends_with_exe(const std::string& word) {
    return word.size() > 4 && strcasecmp(word.c_str() + word.size() - 4, ".exe") == 0;
}

bool program_on_path(const std::string& name) {
    // As in the shell, a name with a slash is taken as a path and PATH is not searched.
    if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string list = path;
    size_t pos = 0;
    while (pos <= list.size()) {
        size_t colon = list.find(':', pos);
        if (colon == std::string::npos) colon = list.size();
        // An empty entry in PATH stands for the current directory, as in "/bin::/usr/bin" or after
        // a final colon.
        std::string candidate = colon > pos ? list.substr(pos, colon - pos) : std::string(".");
        candidate += '/';
        candidate += name;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        pos = colon + 1;
    }
    return false;
}

// A stream from popen has to be closed with pclose, which also waits for the child; fclose would
// leave the child unreaped.
struct pipe_closer {
    void operator()(std::FILE* f) const { pclose(f); }
};

// Windows names of languages and code pages, and the POSIX language they stand for.
struct locale_name {
    const char* windows;
    const char* language;
};

// Names are compared whole and without regard to case. The code pages with a leading dot need rows
// of their own, because set_locale's cut at the first '.' leaves nothing of a name such as ".936".
constexpr locale_name locale_names[] = {
    {"chinese-simplified", "zh_CN"},
    {"chs", "zh_CN"},
    {"chinese", "zh_CN"},
    {"chinese_china", "zh_CN"},
    {".936", "zh_CN"},
    {"936", "zh_CN"},
    {"chinese-traditional", "zh_TW"},
    {"cht", "zh_TW"},
    {".950", "zh_TW"},
    {"950", "zh_TW"},
    {"english", "en_US"},
    {"american", "en_US"},
    {"english-us", "en_US"},
    {"enu", "en_US"},
    {"english-uk", "en_GB"},
    {"eng", "en_GB"},
    {".1252", "en_US"},
    {"1252", "en_US"},
    {"japanese", "ja_JP"},
    {"jpn", "ja_JP"},
    {".932", "ja_JP"},
    {"932", "ja_JP"},
    {"korean", "ko_KR"},
    {"kor", "ko_KR"},
    {".949", "ko_KR"},
    {"949", "ko_KR"},
    {"german", "de_DE"},
    {"deu", "de_DE"},
    {"french", "fr_FR"},
    {"fra", "fr_FR"},
    {"russian", "ru_RU"},
    {"rus", "ru_RU"},
    {".1251", "ru_RU"},
    {"spanish", "es_ES"},
    {"esp", "es_ES"},
    {"italian", "it_IT"},
    {"ita", "it_IT"},
};

const char* posix_language(const char* name) {
    for (const locale_name& n : locale_names) {
        if (strcasecmp(n.windows, name) == 0) return n.language;
    }
    return nullptr;
}

}  // namespace

// The answer is constant and cannot fail here.
int query_os_version(os_version& version) {
    version.major = 10;
    version.minor = 0;
    version.build = 19045;
    version.platform_id = platform_win32_nt;
    return 0;
}

int current_directory(std::string& directory) {
    directory.clear();
    std::vector<char> buffer(4096);
    while (!getcwd(buffer.data(), buffer.size())) {
        // ERANGE means the buffer was too small; another error, such as a deleted directory, would
        // not go away with more room. The size doubles from 4096 bytes, and the last buffer tried
        // has 2 MiB.
        if (errno != ERANGE || buffer.size() > (1u << 20)) return 1;
        buffer.resize(buffer.size() * 2);
    }
    std::string result = windows_path(buffer.data());
    // The limit applies to the Windows form, not to the Unix path, whose length may differ. On
    // refusal `directory` stays empty.
    if (result.size() > current_directory_limit) return 1;
    directory = result;
    return 0;
}

int change_directory(const char* path) {
    std::string p;
    if (!unix_path(path, p)) return 1;
    // chdir refuses an empty string, so an empty path is turned into the current directory and
    // succeeds.
    return chdir(p.empty() ? "." : p.c_str()) == 0 ? 0 : 1;
}

// Purely textual: the disk is not consulted and drive_c is not recognised, unlike in windows_path.
// /tmp/a becomes Z:\tmp\a, while relative paths and Windows paths come back unchanged.
std::string typed_path_windows_form(std::string_view path) {
    if (path.empty() || path[0] != '/') return std::string(path);
    std::string result = "Z:" + std::string(path);
    for (char& c : result) {
        if (c == '/') c = '\\';
    }
    return result;
}

int find_entry(const char* path, unsigned& attributes) {
    attributes = 0;
    size_t n = std::strlen(path);
    if (n == 0 || std::strpbrk(path, "*?")) return 1;
    // stat would accept a final separator or a bare drive, so both are refused here to give the
    // answer FindFirstFile gives.
    if (path[n - 1] == '\\' || path[n - 1] == '/') return 1;
    if (n == 2 && has_drive(path)) return 1;
    std::string p;
    if (!unix_path(path, p)) return 1;
    struct stat st;
    // stat follows links, so a link to a folder is reported as a directory.
    if (stat(p.c_str(), &st) != 0) return 1;
    if (S_ISDIR(st.st_mode)) attributes |= attribute_directory;
    // The mode is looked at as well as access because root passes the access test even on a file
    // of mode 0444.
    if ((st.st_mode & 0222) == 0 || access(p.c_str(), W_OK) != 0) {
        attributes |= attribute_read_only;
    }
    return 0;
}

std::FILE* open_file(const char* path, const char* mode) {
    std::string p;
    if (!unix_path(path, p)) return nullptr;
    std::FILE* f = std::fopen(p.c_str(), mode);
    // A folder opens here but not on Windows, where no file of that name can be read.
    struct stat st;
    if (f && fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f);
        // errno is set after fclose, which may itself change it.
        errno = EISDIR;
        return nullptr;
    }
    return f;
}

int make_directory(const char* path) {
    std::string p;
    if (!unix_path(path, p)) return 1;
    if (mkdir(p.c_str(), 0777) == 0) return 0;
    struct stat st;
    // errno is tested before stat can overwrite it. A folder that already exists is a success,
    // while a plain file of that name is a failure.
    return (errno == EEXIST && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? 0 : 1;
}

int delete_file(const char* path) {
    std::string p;
    if (!unix_path(path, p)) return 1;
    return unlink(p.c_str()) == 0 ? 0 : 1;
}

int remove_directory(const char* path) {
    std::string p;
    if (!unix_path(path, p)) return 1;
    return rmdir(p.c_str()) == 0 ? 0 : 1;
}

std::vector<std::string> search_list_directories(const std::string& value) {
    // A colon separates only in a Unix list: "/a:/b" gives two folders. In C:\a the colon belongs
    // to the drive, so a value that holds a semicolon or does not start with a slash is split at
    // semicolons.
    const char separator =
        (value.find(';') == std::string::npos && !value.empty() && value[0] == '/') ? ':' : ';';
    std::vector<std::string> dirs;
    size_t pos = 0;
    while (pos <= value.size()) {
        size_t end = value.find(separator, pos);
        if (end == std::string::npos) end = value.size();
        if (end > pos) {
            std::string dir = value.substr(pos, end - pos);
            // Entries that start with a slash are turned into Windows form, so callers get one
            // style of path from either kind of list. Empty entries have been dropped above.
            dirs.push_back(dir[0] == '/' ? windows_path(dir) : dir);
        }
        pos = end + 1;
    }
    return dirs;
}

int read_command_first_line(const char* command, std::string& line, std::size_t max_chars) {
    line.clear();
    std::string cmd = command;
    size_t word_end = cmd.find_first_of(" \t");
    std::string word = cmd.substr(0, word_end);
    // A program that really has the .exe name is preferred. Otherwise the suffix goes from the
    // first word alone: "tool.exe tex.exe" runs as "tool tex.exe". The word starts at position 0
    // of `cmd`, so the same offset serves for both strings.
    if (ends_with_exe(word) && !program_on_path(word)) {
        cmd.erase(word.size() - 4, 4);
        word.erase(word.size() - 4);
    }
    // A missing program gives no line, as on Windows, without the shell's complaint.
    if (!program_on_path(word)) return 1;
    // Pending output is written before the child starts, so that anything the child prints to a
    // shared stream comes after it.
    std::fflush(nullptr);
    std::unique_ptr<std::FILE, pipe_closer> pipe(popen(cmd.c_str(), "r"));
    if (!pipe) return 1;
    // fgets needs one place for the terminator. With max_chars 3, "abcdefgh" gives "abc"; a
    // newline is kept when it fits.
    std::vector<char> buffer(max_chars + 1);
    if (!std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get())) return 1;
    line = buffer.data();
    return line.empty() ? 1 : 0;
}

int broadcast_setting_change(const char* area) {
    file_ptr log(std::fopen((korvane_home() + "/broadcasts.log").c_str(), "a"));
    if (!log) return 1;
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm tm_utc;
    gmtime_r(&now, &tm_utc);
    // The stamp takes 20 characters and a terminator, well inside the 32 bytes.
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm_utc);
    return std::fprintf(log.get(), "%s WM_SETTINGCHANGE %s\n", stamp, area) < 0 ? 1 : 0;
}

int set_locale(const char* name) {
    const char* language = posix_language(name);
    if (!language) {
        // Windows also takes Language_Country.CodePage; its language part decides.
        std::string head(name, std::strcspn(name, "_."));
        if (!head.empty()) language = posix_language(head.c_str());
    }
    // Names outside the table, such as "C" or "zh_CN.GBK", go to the system unchanged. If it
    // refuses them the current locale stays as it was.
    if (!language) return std::setlocale(LC_ALL, name) ? 0 : 1;
    const std::string lang = language;
    std::vector<std::string> candidates;
    if (lang == "zh_CN") {
        // The double-byte locales come before UTF-8 so that the bytes match those of the Windows
        // code page where possible. Codesets are spelled differently from system to system, hence
        // both cases.
        candidates = {"zh_CN.GBK", "zh_CN.gbk", "zh_CN.GB18030", "zh_CN.gb18030"};
    } else if (lang == "zh_TW") {
        candidates = {"zh_TW.BIG5", "zh_TW.big5"};
    }
    for (const char* suffix : {".UTF-8", ".utf8", ""}) candidates.push_back(lang + suffix);
    candidates.push_back("C.UTF-8");
    candidates.push_back("C.utf8");
    for (const std::string& c : candidates) {
        if (std::setlocale(LC_ALL, c.c_str())) return 0;
    }
    // Reached when no candidate is installed. "C" exists in each C library, so a language from the
    // table still gives success.
    return std::setlocale(LC_ALL, "C") ? 0 : 1;
}

bool get_env_var(const char* name, std::string& value) {
    value.clear();
    if (const char* v = std::getenv(name)) {
        value = v;
        return true;
    }
    size_t n = std::strlen(name);
    if (n == 0) return false;
    for (char** e = environ; e && *e; ++e) {
        // n equal characters prove the entry is at least that long, so reading (*e)[n] is in
        // bounds. The '=' there keeps PATH from matching PATHEXT.
        if (strncasecmp(*e, name, n) == 0 && (*e)[n] == '=') {
            value = *e + n + 1;
            return true;
        }
    }
    return false;
}

int set_env_var(const char* name, const char* value) {
    // Set the variable under the spelling it already has, as Windows keeps one per name.
    std::string actual = name;
    size_t n = actual.size();
    if (n == 0 || actual.find('=') != std::string::npos) return 1;
    for (char** e = environ; e && *e; ++e) {
        if (strncasecmp(*e, name, n) == 0 && (*e)[n] == '=') {
            // With Korvane_T_Case present, setting KORVANE_T_CASE changes that entry instead of
            // adding a second one that differs in case alone.
            actual.assign(*e, n);
            break;
        }
    }
    // A null value asks for removal, again under the spelling found; removing a name that is not
    // set succeeds.
    if (!value) return unsetenv(actual.c_str()) == 0 ? 0 : 1;
    if (!*value) return 1;  // as on Windows, where an empty value cannot be set
    return setenv(actual.c_str(), value, 1) == 0 ? 0 : 1;
}

}  // namespace korvane

namespace korvane {

// The bytes are taken over unconverted, as the program's text is in the locale's encoding here.
// Copying by size keeps zero bytes inside the text.
bool code_page_to_program_text(const char* text, std::size_t size, std::string& out) {
    out.assign(text, size);
    return true;
}

std::string console_text(const std::string& text) {
    return text;
}

int program_char_length(const char* p, std::size_t left) {
    // The answer depends on the LC_CTYPE locale chosen by set_locale: the two bytes 81 41 are one
    // character in GBK. A terminator gives 0, and a broken or cut-off character gives -1.
    const int n = std::mblen(p, left);
    if (n < 1) std::mblen(nullptr, 0);  // a state left behind would spoil the next call
    return n;
}

std::vector<std::string> program_arguments(int argc, char** argv) {
    std::vector<std::string> args;
    // The program's name is skipped, so argument i lands at i - 1; a null entry becomes an empty
    // string to keep the later positions.
    for (int i = 1; i < argc && argv; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    return args;
}

}  // namespace korvane
