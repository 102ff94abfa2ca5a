// System services on Windows: the real calls.
#include <windows.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "korvane/platform/system.h"

// The runtime's splitting of the wide command line (msvcrt).
extern "C" {
// The runtime gets a pointer to this record, so its layout must stay a single int.
struct startup_info {
    int new_mode;
};
__declspec(dllimport) int __cdecl __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env,
                                                 int expand_wildcards, startup_info* info);
}

namespace korvane {

namespace {

// _pclose waits for the command and frees what _wpopen set up, which fclose would not do.
struct pipe_closer {
    void operator()(std::FILE* f) const { _pclose(f); }
};

// Search handles are released by FindClose, not CloseHandle. unique_ptr skips the call for null
// alone, so INVALID_HANDLE_VALUE has to be filtered out before a handle is given to it.
struct find_closer {
    void operator()(HANDLE h) const { FindClose(h); }
};

// The program's texts are UTF-8 here; the system takes and gives UTF-16.
std::wstring wide(const char* text, std::size_t size, UINT code_page = CP_UTF8) {
    std::wstring out;
    // The system call takes an int length, so longer text gives an empty result, the same as null
    // or empty text.
    if (!text || size == 0 || size > static_cast<std::size_t>(INT_MAX)) return out;
    const int length = static_cast<int>(size);
    // The first call has no buffer and returns the number of units needed; the second fills them
    // in. With an explicit length no terminator is counted: the three bytes e4 b8 ad give one
    // unit.
    const int n = MultiByteToWideChar(code_page, 0, text, length, nullptr, 0);
    if (n <= 0) return out;
    out.resize(static_cast<std::size_t>(n));
    MultiByteToWideChar(code_page, 0, text, length, out.data(), n);
    return out;
}

std::wstring wide(const char* text) {
    return wide(text, text ? std::strlen(text) : 0);
}

std::string narrow(const wchar_t* units, std::size_t count, UINT code_page = CP_UTF8) {
    std::string out;
    if (!units || count == 0 || count > static_cast<std::size_t>(INT_MAX)) return out;
    const int length = static_cast<int>(count);
    // The last two arguments must be null when the target is UTF-8. For an ANSI code page this
    // means that characters it lacks are replaced by the system's default character.
    const int n = WideCharToMultiByte(code_page, 0, units, length, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return out;
    out.resize(static_cast<std::size_t>(n));
    WideCharToMultiByte(code_page, 0, units, length, out.data(), n, nullptr, nullptr);
    return out;
}

std::string narrow(const std::wstring& text) {
    return narrow(text.data(), text.size());
}

}  // namespace

bool code_page_to_program_text(const char* text, std::size_t size, std::string& out) {
    // The text goes from the ANSI code page through UTF-16 to UTF-8: under code page 936 the bytes
    // d6 d0 become e4 b8 ad.
    const std::wstring units = wide(text, size, CP_ACP);
    // An empty result from text that was not empty means the conversion failed, and `out` is left
    // unchanged. Empty text is a success.
    if (units.empty() && size > 0) return false;
    out = narrow(units);
    return true;
}

int program_char_length(const char* p, std::size_t left) {
    // The first byte is read before `left` is looked at, so p must point to at least one readable
    // byte.
    const auto lead = static_cast<unsigned char>(p[0]);
    // The first byte gives the length in UTF-8. 0x80 to 0xbf are continuation bytes, c0 and c1
    // could only begin overlong forms, and f5 upwards lies beyond the last Unicode character;
    // these give 0 and so -1 below.
    const std::size_t n = lead < 0x80   ? 1
                          : lead < 0xc2 ? 0
                          : lead < 0xe0 ? 2
                          : lead < 0xf0 ? 3
                          : lead < 0xf5 ? 4
                                        : 0;
    if (n == 0 || n > left) return -1;
    for (std::size_t i = 1; i < n; ++i) {
        // Each later byte must have the form 10xxxxxx, which the mask 0xc0 checks.
        if ((static_cast<unsigned char>(p[i]) & 0xc0) != 0x80) return -1;
    }
    return static_cast<int>(n);
}

// The reverse of code_page_to_program_text; a character outside the ANSI code page is replaced on
// the way.
std::string console_text(const std::string& text) {
    const std::wstring units = wide(text.data(), text.size());
    return narrow(units.data(), units.size(), CP_ACP);
}

std::vector<std::string> program_arguments(int argc, char** argv) {
    // The wide form of the command line, split by the runtime's own rules, as the
    // narrow argv was.
    int count = 0;
    wchar_t** wide_argv = nullptr;
    wchar_t** wide_env = nullptr;
    startup_info info{0};
    std::vector<std::string> args;
    // Only for the program's own argv (the same count): a caller's vector is taken as given.
    if (argc > 1 && __wgetmainargs(&count, &wide_argv, &wide_env, 0, &info) == 0 && wide_argv &&
        count == argc) {
        // These arguments come from UTF-16, so names outside the ANSI code page survive, which
        // they would not in the narrow argv.
        for (int i = 1; i < count; ++i) {
            args.push_back(wide_argv[i] ? narrow(wide_argv[i], std::wcslen(wide_argv[i]))
                                        : std::string());
        }
        return args;
    }
    // Reached when the runtime call fails or the counts differ; the given strings are then passed
    // on as they are.
    for (int i = 1; i < argc && argv; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    return args;
}

int query_os_version(os_version& version) {
    OSVERSIONINFOA info;
    std::memset(&info, 0, sizeof info);
    // GetVersionExA recognises the record by this size and fails if it is not set.
    info.dwOSVersionInfoSize = sizeof info;  // the 148-byte record
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    BOOL ok = GetVersionExA(&info);
#pragma GCC diagnostic pop
    if (!ok) return 1;
    version.major = info.dwMajorVersion;
    version.minor = info.dwMinorVersion;
    version.build = info.dwBuildNumber;
    version.platform_id = info.dwPlatformId;
    return 0;
}

int current_directory(std::string& directory) {
    directory.clear();
    // One more unit for the terminator. The limit counts UTF-16 units here, so the UTF-8 result
    // may hold more bytes than that.
    wchar_t buffer[current_directory_limit + 1];
    DWORD n = GetCurrentDirectoryW(current_directory_limit + 1, buffer);
    // A directory that does not fit gives the size it needs, terminator included.
    if (n == 0 || n > current_directory_limit) return 1;
    directory = narrow(buffer, n);
    return 0;
}

int change_directory(const char* path) {
    return SetCurrentDirectoryW(wide(path).c_str()) ? 0 : 1;
}

std::string typed_path_windows_form(std::string_view path) {
    return std::string(path);
}

int find_entry(const char* path, unsigned& attributes) {
    attributes = 0;
    size_t n = std::strlen(path);
    // FindFirstFileW would expand a wildcard and report the first match, so such names are refused
    // before the call.
    if (n == 0 || std::strpbrk(path, "*?")) return 1;
    if (path[n - 1] == '\\' || path[n - 1] == '/') return 1;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(wide(path).c_str(), &data);
    // This test must come before the guard, which would otherwise pass the invalid handle to
    // FindClose.
    if (h == INVALID_HANDLE_VALUE) return 1;
    std::unique_ptr<void, find_closer> guard(h);
    // The attributes are passed on as the system gives them, so bits other than directory and
    // read-only may be set.
    attributes = data.dwFileAttributes;
    return 0;
}

std::FILE* open_file(const char* path, const char* mode) {
    return _wfopen(wide(path).c_str(), wide(mode).c_str());
}

int make_directory(const char* path) {
    const std::wstring name = wide(path);
    if (CreateDirectoryW(name.c_str(), nullptr)) return 0;
    DWORD a = GetFileAttributesW(name.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so it has to be ruled
    // out first. A folder that already exists counts as success.
    return (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) ? 0 : 1;
}

int delete_file(const char* path) {
    return DeleteFileW(wide(path).c_str()) ? 0 : 1;
}

int remove_directory(const char* path) {
    return RemoveDirectoryW(wide(path).c_str()) ? 0 : 1;
}

std::vector<std::string> search_list_directories(const std::string& value) {
    std::vector<std::string> dirs;
    size_t pos = 0;
    // `pos` may equal the size after a final semicolon; that last empty entry is dropped like the
    // others, so "a;;b;" gives two folders.
    while (pos <= value.size()) {
        size_t end = value.find(';', pos);
        if (end == std::string::npos) end = value.size();
        if (end > pos) dirs.push_back(value.substr(pos, end - pos));
        pos = end + 1;
    }
    return dirs;
}

int read_command_first_line(const char* command, std::string& line, std::size_t max_chars) {
    line.clear();
    std::fflush(nullptr);
    // Text mode turns CR LF into LF, so the line ends as it does on POSIX.
    std::unique_ptr<std::FILE, pipe_closer> pipe(_wpopen(wide(command).c_str(), L"rt"));
    if (!pipe) return 1;
    std::vector<char> buffer(max_chars + 1);
    // max_chars limits the bytes in the ANSI code page, before the conversion; the UTF-8 line may
    // be longer.
    if (!std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get())) return 1;
    // What a program prints comes in the ANSI code page.
    if (!code_page_to_program_text(buffer.data(), std::strlen(buffer.data()), line)) return 1;
    return line.empty() ? 1 : 0;
}

void* load_system_library(const char* name) {
    char path[MAX_PATH];
    UINT length = GetSystemDirectoryA(path, MAX_PATH);
    std::size_t name_length = std::strlen(name);
    // The length leaves out the terminator, so one place is needed for the backslash and one for
    // the final zero. A 19-character folder and "user32.dll" need 19 + 1 + 10 + 1 = 31 places. A
    // folder too long for the buffer is caught here too, as its needed size is returned.
    if (length == 0 || length + 1 + name_length >= MAX_PATH) return nullptr;
    path[length] = '\\';
    std::memcpy(path + length + 1, name, name_length + 1);
    // With a full path the loader does not search other folders for a library of the same name.
    return LoadLibraryA(path);
}

// user32 is loaded for the broadcast alone: most runs send none, and loading it with what
// it brings along is much of the start-up of a short run.
int broadcast_setting_change(const char* area) {
    using send_function = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM, UINT, UINT, PDWORD_PTR);
    // Loaded at the first call and kept until the process ends. A failure is remembered as well,
    // so later calls return 1 without trying again.
    static HMODULE user32 = static_cast<HMODULE>(load_system_library("user32.dll"));
    if (!user32) return 1;
    // Through void (*)(), which stands for any function type.
    const auto send = reinterpret_cast<send_function>(
        reinterpret_cast<void (*)()>(GetProcAddress(user32, "SendMessageTimeoutA")));
    if (!send) return 1;
    DWORD_PTR answer = 0;
    // Each top-level window has up to 1000 ms to answer, and windows already hung are not waited
    // for. `area` names the settings that changed, such as "Environment".
    LRESULT sent = send(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(area),
                        SMTO_ABORTIFHUNG, 1000, &answer);
    return sent ? 0 : 1;
}

int set_locale(const char* name) {
    // The runtime knows the Windows language names itself, so no table is needed; an unknown name
    // gives null and leaves the locale alone.
    return std::setlocale(LC_ALL, name) ? 0 : 1;
}

bool get_env_var(const char* name, std::string& value) {
    value.clear();
    const wchar_t* v = _wgetenv(wide(name).c_str());  // names compare without regard to case
    if (!v) return false;
    // The value is copied out of the runtime's environment, so a later change of the variable does
    // not affect it.
    value = narrow(v, std::wcslen(v));
    return true;
}

int set_env_var(const char* name, const char* value) {
    if (!*name || std::strchr(name, '=')) return 1;
    // An empty value removes the variable in the runtime; keep that for "unset" only.
    std::string entry = std::string(name) + "=" + (value ? value : "");
    if (value && !*value) return 1;
    // A null value has produced "NAME=", which makes the runtime remove the variable.
    return _wputenv(wide(entry.c_str()).c_str()) == 0 ? 0 : 1;
}

}  // namespace korvane
