// The real outside world: the runtime services of this platform.
#include "ruvo/machinery/world.h"

#include "ruvo/platform/runtime.h"

namespace ruvo {
namespace {

// Forwards the build's calls to the platform runtime, or to std::fopen for plain streams, and
// hands the results back unchanged. The object holds no state, so the one instance that
// system_world() gives out serves the whole process. read_whole_file() opens its file through
// whichever world it is given, so a scripted world can supply the stream too.
class system_build_world final : public build_world {
  public:
    int run_program(const program_call& call) override { return spawn_wait(call.args); }
    int stat_file(const std::string& path, file_status& status) override {
        // Without ruvo:: the name would find this member, the path would convert back to
        // std::string and the call would recurse without end.
        return ruvo::stat_file(path.c_str(), status);
    }
    int list_directory(const std::string& pattern, std::vector<dir_entry>& entries) override {
        return ruvo::list_directory(pattern.c_str(), entries);
    }
    int delete_file(const std::string& path) override { return ruvo::delete_file(path.c_str()); }
    int rename_file(const std::string& from, const std::string& to) override {
        return ruvo::rename_file(from.c_str(), to.c_str());
    }
    std::FILE* open_file(const std::string& path, const char* mode) override {
        return std::fopen(path.c_str(), mode);
    }
    int make_scratch_file(const char* name_template, std::string& name) override {
        return make_scratch_name(name_template, name);
    }
    std::FILE* create_unique_file(const std::string& name_template, const char* mode,
                                  std::string& name) override {
        return ruvo::create_unique_file(name_template.c_str(), mode, name);
    }
    int sync_file(const std::string& path) override { return ruvo::sync_file(path.c_str()); }
    int replace_file(const std::string& from, const std::string& to) override {
        return ruvo::replace_file(from.c_str(), to.c_str());
    }
    int copy_file_mode(const std::string& from, const std::string& to) override {
        return ruvo::copy_file_mode(from.c_str(), to.c_str());
    }
    bool is_symbolic_link(const std::string& path) override {
        return ruvo::is_symbolic_link(path.c_str());
    }
};

}  // namespace

build_world& system_world() {
    static system_build_world world;
    return world;
}

bool read_whole_file(build_world& world, const std::string& path, std::string& text) {
    text.clear();
    std::FILE* file = world.open_file(path, "rb");
    if (!file) return false;
    char block[1 << 16];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
        // Tested before the append, so text never outgrows the limit: 67108864 bytes are 1024 full
        // blocks and pass, one byte more arrives as got = 1 and is refused.
        if (text.size() + got > whole_file_read_limit) {
            std::fclose(file);
            text.clear();
            std::fprintf(stderr, "Warning: %s is larger than %zu bytes; not read.\n", path.c_str(),
                         whole_file_read_limit);
            return false;
        }
        text.append(block, got);
    }
    // fread gives 0 at the end of the file and on an error alike; ferror tells them apart and must
    // run before fclose ends the stream.
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

}  // namespace ruvo
