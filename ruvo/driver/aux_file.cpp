// Reading the few facts the loop needs out of .aux files.
#include "ruvo/driver/aux_file.h"

#include <set>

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

// A style name goes to the sorting program as one argument: it must not be able to end
// the argument or look like an option.
bool usable_style(const std::string& name) {
    return !name.empty() && name[0] != '-' && name.find_first_of("\"\r\n") == std::string::npos;
}

void follow(build_world& world, const std::string& path, int depth, std::set<std::string>& seen,
            aux_facts& facts) {
    std::string text;
    // What could be read counts; a missing file reads as empty and gives no facts.
    read_whole_file(world, path, text);
    aux_facts own;
    read_aux_text(text, own);
    if (facts.glossary_style.empty()) facts.glossary_style = own.glossary_style;
    facts.letter_order = facts.letter_order || own.letter_order;
    for (const std::string& name : own.included) {
        if (!seen.insert(name).second) continue;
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
