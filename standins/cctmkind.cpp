// Stand-in for cctmkind, CCT's index sorter: hands its arguments unchanged to makeindex and
// ends with makeindex's status (127 when makeindex cannot be started).
#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
// _spawnvp joins the arguments with blanks; each one is quoted by the C runtime's rules so
// that makeindex receives exactly the arguments this program received.
std::string quote_argument(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') backslashes = backslashes * 2 + 1;
        out.append(backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

int run_makeindex(int argc, char** argv) {
    std::vector<std::string> quoted;
    quoted.push_back("makeindex");
    for (int i = 1; i < argc; ++i) quoted.push_back(quote_argument(argv[i]));
    std::vector<const char*> args;
    for (const std::string& a : quoted) args.push_back(a.c_str());
    args.push_back(nullptr);
    std::fflush(nullptr);
    intptr_t status = _spawnvp(_P_WAIT, "makeindex", args.data());
    if (status == -1) {
        std::fprintf(stderr, "cctmkind: cannot start makeindex\n");
        return 127;
    }
    return static_cast<int>(status);
}
#else
int run_makeindex(int argc, char** argv) {
    std::vector<char*> args;
    std::string program = "makeindex";
    args.push_back(program.data());
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    std::fflush(nullptr);
    execvp("makeindex", args.data());
    std::fprintf(stderr, "cctmkind: cannot start makeindex\n");
    return 127;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    return run_makeindex(argc, argv);
}
