// Folder changes through the change notifications of Win32; interrupts through the console's
// control handler.
#include <windows.h>

#include "ruvo/platform/change_watch.h"

namespace ruvo {
namespace {

volatile LONG interrupt_seen = 0;
// Set by the handler (which runs on a thread of its own) so that a wait returns at once.
HANDLE interrupt_event = nullptr;

BOOL WINAPI note_interrupt(DWORD kind) {
    if (kind != CTRL_C_EVENT && kind != CTRL_BREAK_EVENT && kind != CTRL_CLOSE_EVENT) return FALSE;
    InterlockedExchange(&interrupt_seen, 1);
    if (interrupt_event) SetEvent(interrupt_event);
    return TRUE;
}

constexpr DWORD change_kinds =
    FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;
// WaitForMultipleObjects takes 64 handles; one is the interrupt.
constexpr std::size_t folder_limit = MAXIMUM_WAIT_OBJECTS - 1;

}  // namespace

void catch_interrupts() {
    if (!interrupt_event) interrupt_event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(note_interrupt, TRUE);
}

bool interrupted() {
    return InterlockedCompareExchange(&interrupt_seen, 0, 0) != 0;
}

struct folder_watch::state {
    std::vector<HANDLE> handles;

    void close_all() {
        for (HANDLE h : handles) FindCloseChangeNotification(h);
        handles.clear();
    }
};

folder_watch::folder_watch() : state_(new state) {}

folder_watch::~folder_watch() {
    state_->close_all();
    delete state_;
}

int folder_watch::watch(const std::vector<std::string>& folders) {
    state_->close_all();
    if (folders.size() > folder_limit) return 1;
    for (const std::string& folder : folders) {
        HANDLE h = FindFirstChangeNotificationA(folder.empty() ? "." : folder.c_str(), FALSE,
                                                change_kinds);
        if (h == INVALID_HANDLE_VALUE) {
            state_->close_all();
            return 1;
        }
        state_->handles.push_back(h);
    }
    return 0;
}

int folder_watch::wait(int timeout_ms) {
    if (interrupted()) return 0;
    std::vector<HANDLE> wait_for = state_->handles;
    if (interrupt_event) wait_for.push_back(interrupt_event);
    if (wait_for.empty()) {
        Sleep(static_cast<DWORD>(timeout_ms));
        return 0;
    }
    DWORD r = WaitForMultipleObjects(static_cast<DWORD>(wait_for.size()), wait_for.data(), FALSE,
                                     static_cast<DWORD>(timeout_ms));
    if (r == WAIT_TIMEOUT) return 0;
    if (r == WAIT_FAILED) return -1;
    std::size_t i = r - WAIT_OBJECT_0;
    if (i >= state_->handles.size()) return 0;  // the interrupt
    // Rearm every folder that fired, so that one change is taken once.
    if (!FindNextChangeNotification(state_->handles[i])) return -1;
    for (std::size_t j = 0; j < state_->handles.size(); ++j) {
        if (j != i && WaitForSingleObject(state_->handles[j], 0) == WAIT_OBJECT_0)
            FindNextChangeNotification(state_->handles[j]);
    }
    return 1;
}

}  // namespace ruvo
