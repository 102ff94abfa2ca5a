// System services on Windows: the real calls.
#include <windows.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "korvane/platform/system.h"

namespace korvane {

namespace {

struct pipe_closer {
    void operator()(std::FILE* f) const { _pclose(f); }
};

struct find_closer {
    void operator()(HANDLE h) const { FindClose(h); }
};

}  // namespace

int query_os_version(os_version& version) {
    OSVERSIONINFOA info;
    std::memset(&info, 0, sizeof info);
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
    char buffer[current_directory_limit + 1];
    DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
    // A directory that does not fit gives the size it needs, terminator included.
    if (n == 0 || n > current_directory_limit) return 1;
    directory.assign(buffer, n);
    return 0;
}

int change_directory(const char* path) {
    return SetCurrentDirectoryA(path) ? 0 : 1;
}

std::string typed_path_windows_form(std::string_view path) {
    return std::string(path);
}

int find_entry(const char* path, unsigned& attributes) {
    attributes = 0;
    size_t n = std::strlen(path);
    if (n == 0 || std::strpbrk(path, "*?")) return 1;
    if (path[n - 1] == '\\' || path[n - 1] == '/') return 1;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(path, &data);
    if (h == INVALID_HANDLE_VALUE) return 1;
    std::unique_ptr<void, find_closer> guard(h);
    attributes = data.dwFileAttributes;
    return 0;
}

std::FILE* open_file(const char* path, const char* mode) {
    return std::fopen(path, mode);
}

int make_directory(const char* path) {
    if (CreateDirectoryA(path, nullptr)) return 0;
    DWORD a = GetFileAttributesA(path);
    return (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) ? 0 : 1;
}

int delete_file(const char* path) {
    return DeleteFileA(path) ? 0 : 1;
}

int remove_directory(const char* path) {
    return RemoveDirectoryA(path) ? 0 : 1;
}

std::vector<std::string> search_list_directories(const std::string& value) {
    std::vector<std::string> dirs;
    size_t pos = 0;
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
    std::unique_ptr<std::FILE, pipe_closer> pipe(_popen(command, "rt"));
    if (!pipe) return 1;
    std::vector<char> buffer(max_chars + 1);
    if (!std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get())) return 1;
    line = buffer.data();
    return line.empty() ? 1 : 0;
}

void* load_system_library(const char* name) {
    char path[MAX_PATH];
    UINT length = GetSystemDirectoryA(path, MAX_PATH);
    std::size_t name_length = std::strlen(name);
    if (length == 0 || length + 1 + name_length >= MAX_PATH) return nullptr;
    path[length] = '\\';
    std::memcpy(path + length + 1, name, name_length + 1);
    return LoadLibraryA(path);
}

// user32 is loaded for the broadcast alone: most runs send none, and loading it with what
// it brings along is much of the start-up of a short run.
int broadcast_setting_change(const char* area) {
    using send_function = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM, UINT, UINT, PDWORD_PTR);
    static HMODULE user32 = static_cast<HMODULE>(load_system_library("user32.dll"));
    if (!user32) return 1;
    // Through void (*)(), which stands for any function type.
    const auto send = reinterpret_cast<send_function>(
        reinterpret_cast<void (*)()>(GetProcAddress(user32, "SendMessageTimeoutA")));
    if (!send) return 1;
    DWORD_PTR answer = 0;
    LRESULT sent = send(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(area),
                        SMTO_ABORTIFHUNG, 1000, &answer);
    return sent ? 0 : 1;
}

int set_locale(const char* name) {
    return std::setlocale(LC_ALL, name) ? 0 : 1;
}

bool get_env_var(const char* name, std::string& value) {
    value.clear();
    const char* v = std::getenv(name);  // names compare without regard to case here
    if (!v) return false;
    value = v;
    return true;
}

int set_env_var(const char* name, const char* value) {
    if (!*name || std::strchr(name, '=')) return 1;
    // An empty value removes the variable in the runtime; keep that for "unset" only.
    std::string entry = std::string(name) + "=" + (value ? value : "");
    if (value && !*value) return 1;
    return _putenv(entry.c_str()) == 0 ? 0 : 1;
}

}  // namespace korvane
