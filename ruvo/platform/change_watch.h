// Waiting for a change in a few folders, and for the user's Ctrl-C or Ctrl-Break: what the
// watch mode needs of the system. change_watch_posix.cpp (inotify, SIGINT and SIGTERM) and
// change_watch_win32.cpp (change notifications, the console's control handler) implement it.
#pragma once

#include <string>
#include <vector>

namespace ruvo {

// From now on Ctrl-C and Ctrl-Break (on POSIX SIGINT and SIGTERM) no longer end the process:
// they are noted, and a folder_watch waiting returns. A program running at that moment
// receives the signal itself, as it shares the console.
void catch_interrupts();
// Whether one was noted since catch_interrupts().
bool interrupted();

// The folders of the files being watched: the files in each (not its subfolders). A change
// is anything that creates, writes, renames or deletes a file there.
class folder_watch {
  public:
    folder_watch();
    ~folder_watch();
    folder_watch(const folder_watch&) = delete;
    folder_watch& operator=(const folder_watch&) = delete;

    // Watches these folders ("" is the current one) instead of the ones before. 0 on
    // success; nonzero when one cannot be watched.
    int watch(const std::vector<std::string>& folders);
    // Waits at most timeout_ms. 1: something changed in a watched folder (the changes so far
    // are taken); 0: nothing, or an interrupt came; -1: the watch failed.
    int wait(int timeout_ms);

  private:
    struct state;
    state* state_;
};

}  // namespace ruvo
