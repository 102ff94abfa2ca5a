// A hidden top-level window that records every WM_SETTINGCHANGE it receives, one line per
// message, so that the Wine suite can count the broadcasts a program sends.
//
//   wine_listener LOG [SECONDS]
//
// LOG is created empty; LOG.ready appears once the window exists; each message appends
// "WM_SETTINGCHANGE <wParam> <text>\n" to LOG (text is "-" when lParam is null) and is
// flushed at once. The listener ends when LOG.stop appears or after SECONDS (default 300).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr UINT_PTR stop_timer_id = 1;
constexpr UINT stop_poll_ms = 100;
constexpr int default_lifetime_seconds = 300;
// Longest text taken from lParam; a broadcast text is short ("Environment", "intl", ...).
constexpr std::size_t text_limit = 256;

std::FILE* log_file = nullptr;
std::string stop_name;
DWORD end_tick = 0;

bool file_exists(const std::string& name) {
    return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void record(WPARAM wparam, LPARAM lparam) {
    std::string text = "-";
    if (lparam) {
        const char* p = reinterpret_cast<const char*>(lparam);
        text.assign(p, strnlen(p, text_limit));
    }
    std::fprintf(log_file, "WM_SETTINGCHANGE %lu %s\n", static_cast<unsigned long>(wparam),
                 text.c_str());
    std::fflush(log_file);
}

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_SETTINGCHANGE:
            record(wparam, lparam);
            return 0;
        case WM_TIMER:
            if (file_exists(stop_name) || static_cast<LONG>(GetTickCount() - end_tick) >= 0) {
                DestroyWindow(window);
            }
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcA(window, message, wparam, lparam);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: wine_listener LOG [SECONDS]\n");
        return 2;
    }
    int lifetime = argc == 3 ? std::atoi(argv[2]) : default_lifetime_seconds;
    if (lifetime <= 0) lifetime = default_lifetime_seconds;
    std::string log_name = argv[1];
    stop_name = log_name + ".stop";
    DeleteFileA(stop_name.c_str());
    log_file = std::fopen(log_name.c_str(), "w");
    if (!log_file) {
        std::fprintf(stderr, "wine_listener: cannot create %s\n", log_name.c_str());
        return 1;
    }

    WNDCLASSA window_class{};
    window_class.lpfnWndProc = window_proc;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.lpszClassName = "wine_listener";
    if (!RegisterClassA(&window_class)) {
        std::fprintf(stderr, "wine_listener: RegisterClassA failed (%lu)\n", GetLastError());
        return 1;
    }
    // An unowned overlapped window that is never shown: it is a top-level window, so a
    // broadcast reaches it, and nothing appears on the screen.
    HWND window =
        CreateWindowExA(0, "wine_listener", "wine_listener", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                        CW_USEDEFAULT, 100, 100, nullptr, nullptr, window_class.hInstance, nullptr);
    if (!window) {
        std::fprintf(stderr, "wine_listener: CreateWindowExA failed (%lu)\n", GetLastError());
        return 1;
    }
    end_tick = GetTickCount() + static_cast<DWORD>(lifetime) * 1000;
    SetTimer(window, stop_timer_id, stop_poll_ms, nullptr);

    std::string ready_name = log_name + ".ready";
    if (std::FILE* ready = std::fopen(ready_name.c_str(), "w")) std::fclose(ready);

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    std::fclose(log_file);
    return 0;
}
