// Reading the few facts the loop needs out of .aux files.
#include "ruvo/driver/aux_file.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>

#include "ruvo/driver/document_options.h"
#include "ruvo/machinery/world.h"

namespace ruvo {
namespace {

// The brace group that follows `command` at pos, quotes (TeX Live's way of writing a name
// with blanks) removed; false when the group is not closed on the line.
bool argument_at(std::string_view text, std::size_t pos, std::string& out) {
    std::size_t close = text.find_first_of("}\n", pos);
    if (close == std::string_view::npos || text[close] != '}') return false;
    out.clear();
    for (char c : text.substr(pos, close - pos))
        if (c != '"') out += c;
    return true;
}

// A style name goes to the sorting program as one argument, written in quotes: a bare name
// or a file inside the folder, which neither split of the command line can cut or join
// (no quote, no backslash, no line end) and which does not look like an option.
bool usable_style(const std::string& name) {
    if (name.empty() || name[0] == '-' || name[0] == ' ' || names_outside_folder(name))
        return false;
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x80 && !std::isalnum(u) && !std::strchr("._+-/ ", c)) return false;
    }
    std::vector<std::string> words;
    return received_words("-s \"" + name + "\"", words) && words.size() == 2 && words[1] == name;
}

// Whether path may be read as an .aux file: a regular file, not a link, within the bound; a
// missing file may (it reads as empty). Devices and pipes are never opened.
bool readable_aux(build_world& world, const std::string& path, bool& present) {
    file_status status;
    present = world.stat_file(path, status) == 0;
    if (!present) return true;
    if (!status.is_regular || world.is_symbolic_link(path)) {
        std::fprintf(stderr, "Warning: %s is no regular file; not read.\n", path.c_str());
        return false;
    }
    if (status.size > aux_size_limit) {
        std::fprintf(stderr, "Warning: %s is larger than %lld bytes; not read.\n", path.c_str(),
                     static_cast<long long>(aux_size_limit));
        return false;
    }
    return true;
}

// The text of the .aux file at path, at most aux_size_limit bytes of it (the file may grow
// while it is read); what could be read counts.
std::string read_aux(build_world& world, const std::string& path) {
    std::string text;
    std::FILE* file = world.open_file(path, "rb");
    if (!file) return text;
    char block[1 << 16];
    std::size_t got;
    while (text.size() < static_cast<std::size_t>(aux_size_limit) &&
           (got = std::fread(block, 1, sizeof block, file)) > 0)
        text.append(block, got);
    std::fclose(file);
    if (text.size() > static_cast<std::size_t>(aux_size_limit)) text.resize(aux_size_limit);
    return text;
}

void follow(build_world& world, const std::string& path, int depth, std::set<std::string>& seen,
            aux_facts& facts) {
    bool present = false;
    if (!readable_aux(world, path, present) || !present) return;
    aux_facts own;
    read_aux_text(read_aux(world, path), own);
    if (facts.glossary_style.empty()) facts.glossary_style = own.glossary_style;
    facts.letter_order = facts.letter_order || own.letter_order;
    for (const std::string& name : own.included) {
        if (!seen.insert(name).second) continue;
        // An .aux file names what it likes; only regular files of the document's own folder
        // are followed, and only those take part in the change test.
        if (names_outside_folder(name)) {
            std::fprintf(stderr,
                         "Warning: %s names %s, which is outside the document's folder; not "
                         "read.\n",
                         path.c_str(), name.c_str());
            continue;
        }
        bool exists = false;
        if (!readable_aux(world, name, exists)) continue;
        facts.included.push_back(name);
        if (depth < aux_nesting_limit) follow(world, name, depth + 1, seen, facts);
    }
}

}  // namespace

void read_aux_text(std::string_view text, aux_facts& facts) {
    struct {
        std::string_view command;
        int what;
    } const commands[] = {{"\\@input{", 0}, {"\\@istfilename{", 1}, {"\\@glsorder{", 2}};
    for (const auto& c : commands) {
        for (std::size_t pos = text.find(c.command); pos != std::string_view::npos;
             pos = text.find(c.command, pos + 1)) {
            std::string value;
            if (!argument_at(text, pos + c.command.size(), value) || value.empty()) continue;
            if (c.what == 0) {
                facts.included.push_back(value);
            } else if (c.what == 1) {
                if (facts.glossary_style.empty() && usable_style(value))
                    facts.glossary_style = value;
            } else {
                facts.letter_order = value == "letter";
            }
        }
    }
}

aux_facts read_aux_file(build_world& world, const std::string& path) {
    aux_facts facts;
    std::set<std::string> seen{path};
    follow(world, path, 0, seen, facts);
    return facts;
}

}  // namespace ruvo
