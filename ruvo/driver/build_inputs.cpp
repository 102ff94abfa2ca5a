// The inputs and outputs of a finished build, for its up-to-date record.
#include "ruvo/driver/build_inputs.h"

#include <cstdint>
#include <memory>
#include <set>

#include "ruvo/driver/aux_file.h"
#include "ruvo/driver/biber_pass.h"
#include "ruvo/driver/stages.h"
#include "ruvo/machinery/file_names.h"
#include "ruvo/preprocess/list_file.h"

namespace ruvo {
namespace {

// A recorder file beyond this is not read (a document reading that many files has other
// troubles); the build is then simply not recorded as up to date.
constexpr std::size_t recorder_text_limit = 64u << 20;

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The views point into text, so text must outlive the result. Quotes have no meaning here: a
// quoted name with a blank inside comes out as two words.
std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_blank(text[i])) ++i;
        std::size_t start = i;
        while (i < text.size() && !is_blank(text[i])) ++i;
        // After trailing blanks start is already at the end of text; the test keeps an empty word
        // out.
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

// The comma-separated names of each \command{...} in text.
void names_in_braces(std::string_view text, std::string_view command,
                     std::vector<std::string>& names) {
    // command must end with its opening brace, as in "\bibdata{", because the names are taken to
    // start right after it. Names are appended, so what the caller already has in names stays.
    for (std::size_t at = text.find(command); at != std::string_view::npos;
         at = text.find(command, at + 1)) {
        std::size_t open = at + command.size();
        std::size_t close = text.find('}', open);
        // An unclosed brace ends the search; names from earlier commands are kept.
        if (close == std::string_view::npos) return;
        std::string_view list = text.substr(open, close - open);
        std::size_t start = 0;
        // i runs one past the end so that the end of the list closes the last name as a comma
        // would. For "a, b" the cut at i = 1 gives "a" and the one at i = 4 gives " b", trimmed to
        // "b".
        for (std::size_t i = 0; i <= list.size(); ++i) {
            if (i < list.size() && list[i] != ',') continue;
            std::string_view name = list.substr(start, i - start);
            while (!name.empty() && is_blank(name.front())) name.remove_prefix(1);
            while (!name.empty() && is_blank(name.back())) name.remove_suffix(1);
            if (!name.empty()) names.emplace_back(name);
            start = i + 1;
        }
    }
}

// Another extension is not replaced: with ".bib", "refs.bib" stays as it is and "refs.v2" becomes
// "refs.v2.bib".
std::string with_ext(std::string name, std::string_view ext) {
    if (file_ext(name) != ext) name += ext;
    return name;
}

std::string hex_bytes(std::string_view text) {
    std::string out;
    for (char c : text) {
        static const char digits[] = "0123456789abcdef";
        // char may be signed; without the cast a byte such as 0xE4 would be negative and index
        // before digits. Here it gives "e4".
        unsigned char u = static_cast<unsigned char>(c);
        out += digits[u >> 4];
        out += digits[u & 15];
    }
    return out;
}

}  // namespace

bool recorder_asked(std::string_view tex_options) {
    for (std::string_view w : words_of(tex_options))
        if (w == "-recorder" || w == "--recorder") return true;
    return false;
}

std::vector<std::string> recorder_inputs(std::string_view text) {
    std::vector<std::string> files;
    std::set<std::string> seen;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        // On a last line without a newline end is npos: substr takes the whole rest and the next
        // step empties text, which ends the loop.
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.substr(0, 6) != "INPUT ") continue;
        std::string_view path = line.substr(6);
        while (path.substr(0, 2) == "./") path.remove_prefix(2);
        if (path.empty()) continue;
        // The test comes after "./" is dropped, so "./a.tex" and "a.tex" count as one file.
        if (seen.insert(std::string(path)).second) files.emplace_back(path);
    }
    return files;
}

std::vector<std::string> bibtex_inputs(std::string_view aux_text) {
    std::vector<std::string> names, files;
    names_in_braces(aux_text, "\\bibdata{", names);
    for (const std::string& n : names) files.push_back(with_ext(n, ".bib"));
    // names_in_braces appends, so without this the .bib names would come back as .bst files too.
    names.clear();
    names_in_braces(aux_text, "\\bibstyle{", names);
    for (const std::string& n : names) files.push_back(with_ext(n, ".bst"));
    return files;
}

std::string style_of_pass_options(std::string_view options) {
    std::vector<std::string_view> words = words_of(options);
    // Stops one word early, since "-s" needs a word after it; written as i + 1 so that an empty
    // list does not wrap below zero.
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        if (words[i] != "-s") continue;
        std::string_view style = words[i + 1];
        // The size test keeps a lone quote, which is both front and back, from making size() - 2
        // wrap around.
        if (style.size() >= 2 && style.front() == '"' && style.back() == '"')
            style = style.substr(1, style.size() - 2);
        return with_ext(std::string(style), ".ist");
    }
    return std::string();
}

// The numbers are matched to the format by position, so a new setting needs its place in both.
// Changing the order or the wording changes the key of unchanged settings.
std::string build_options_key(const driver_settings& s, const build_context& build) {
    std::string key = format_command(
        "format=%d patchdvi=%d runs=%d dpi=%d cctspace=%d depth=%d force-patchdvi=%d tilde=%d "
        "driver=%d bibtex=%d xref=%d glossary-given=%d ctx=%d",
        s.tex_format, s.run_patchdvi, s.latex_runs, s.dpi, s.run_cctspace, s.max_depth,
        s.force_patchdvi, s.force_tilde, s.dvi_driver, s.run_bibtex, s.make_xref,
        s.glossary_opts_given, build.ctx_document);
    // Texts in hex: any byte may stand in them.
    for (const std::string* text :
         {&s.gbk2uni_opts, &s.bibtex_opts, &s.makeindex_prog, &s.makeindex_opts, &s.glossary_opts,
          &s.dvips_opts, &s.dvipdfmx_opts, &s.patchdvi_opts, &build.tex_options,
          &build.input_path}) {
        // Hex holds no space, so the space keeps neighbours apart: "ab", "c" gives " 6162 63" but
        // "a", "bc" gives " 61 6263". An empty text still leaves its space.
        key += ' ';
        key += hex_bytes(*text);
    }
    return key;
}

std::string build_record_path(const build_context& build) {
    std::string temp = main_temp_name_of(build.input_path);
    return temp.substr(0, file_ext_pos(temp)) + build_record_ext;
}

void take_recorder_file(build_world& world, const build_context& build, std::string& text) {
    std::string name = build.base_name + ".fls";
    // Cleared first, so a file that is missing, too large or a directory leaves text empty and not
    // with an earlier run's content.
    text.clear();
    file_status status;
    if (world.stat_file(name, status) == 0 && !status.is_directory &&
        status.size <= static_cast<std::int64_t>(recorder_text_limit) &&
        !read_whole_file(world, name, text))
        text.clear();
    // Deleted whether or not it could be read, and only after the read, as text is then the sole
    // copy.
    if (build.own_recorder) world.delete_file(name);
}

bool finished_clean(const build_outcome& outcome) {
    return outcome.tex_runs > 0 && !outcome.rerun_advised && outcome.log.empty() &&
           !outcome.outputs_partial && !outcome.old_output_kept;
}

// Works in two steps: it gathers the names in read, repeats allowed, then examines each name once.
// The .lst, .aux and .bcf files must still be on disk, while the recorder text must have been
// fetched by take_recorder_file beforehand.
build_record record_of_build(build_world& world, const driver_settings& settings,
                             const build_context& build, const std::string& recorder_text,
                             const std::string& options, const build_record* last,
                             std::int64_t started) {
    std::vector<std::string> read;
    for (const fnmap_entry& e : build.fnmap) {
        read.push_back(e.path);
        // What the sources name but Stage 1 does not copy (figures): dvips or dvipdfmx read
        // them, and TeX may not have.
        std::vector<list_pair> pairs;
        read_list_file(world, std::string(temp_prefix) + e.key + ".lst", list_name_limit, pairs);
        for (const list_pair& p : pairs)
            if (p.temp == "<nop>") read.push_back(p.file);
    }
    for (std::string& f : recorder_inputs(recorder_text)) read.push_back(std::move(f));
    std::string aux;
    read_whole_file(world, build.base_name + ".aux", aux);
    if (settings.run_bibtex) {
        for (std::string& f : bibtex_inputs(aux)) read.push_back(std::move(f));
        // biber's data sources, as biblatex's control file names them.
        std::string bcf;
        file_status status;
        std::string bcf_name = build.base_name + ".bcf";
        if (world.stat_file(bcf_name, status) == 0 &&
            status.size <= static_cast<std::int64_t>(bcf_read_limit) &&
            read_whole_file(world, bcf_name, bcf))
            for (std::string& f : bcf_data_sources(bcf)) read.push_back(std::move(f));
    }
    aux_facts facts = read_aux_file(world, build.base_name + ".aux");
    // The glossary style and letter order come from the .aux, so they are handed to
    // index_pass_options along with the settings before its result is searched for "-s".
    glossary_style named{facts.glossary_style, facts.letter_order};
    for (const index_pass& pass : index_passes) {
        std::string style = style_of_pass_options(index_pass_options(settings, build, pass, named));
        if (!style.empty()) read.push_back(style);
    }
    build_record record;
    record.options = options;
    record.started = started;
    // Stays null without an earlier record, and examine_file then has no digests to reuse.
    std::unique_ptr<known_digests> known;
    if (last) known = std::make_unique<known_digests>(*last);
    std::set<std::string> seen;
    // Walks read and not the set, so inputs keep the order they were gathered in; a source that
    // the recorder lists again under the same name is entered once.
    for (const std::string& f : read)
        if (seen.insert(f).second) {
            // ruvo's own copies and TeX's auxiliary files are written by the build itself.
            bool own = name_without_dir(f).substr(0, temp_prefix_length) == temp_prefix;
            // INT64_MAX lifts the time limit. The build's own files are newer than its start and
            // would otherwise be left without digest; with started at 0 there is no start to
            // compare with. Only a user's file with a known start gets started itself.
            record.inputs.push_back(
                examine_file(world, f, known.get(), own || started <= 0 ? INT64_MAX : started));
        }
    for (const char* ext : recorded_output_exts) {
        // No start time is passed, as outputs are expected to be newer than the start. Missing
        // outputs are left out, whereas an input is recorded even when absent.
        recorded_file out = examine_file(world, build.user_base_name + ext, known.get());
        if (out.present) record.outputs.push_back(out);
    }
    return record;
}

}  // namespace ruvo
