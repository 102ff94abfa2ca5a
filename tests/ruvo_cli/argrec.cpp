// Records the arguments it receives, for the tests of the command runner.
// Appends "argc=N" and one "[argument]" line per argument after argument zero to
// argrec.log (binary, LF line ends) in the current directory. Exits with N when an
// argument reads "exit=N".
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    int status = 0;
    std::FILE* log = std::fopen("argrec.log", "ab");
    if (!log) return 100;
    std::fprintf(log, "argc=%d\n", argc);
    for (int i = 1; i < argc; ++i) {
        std::fprintf(log, "[%s]\n", argv[i]);
        if (std::strncmp(argv[i], "exit=", 5) == 0) status = std::atoi(argv[i] + 5);
    }
    std::fclose(log);
    return status;
}
