// The .xref file of a build, beside the main document: one owner from its opening before
// Stage 1 (which writes the lines) to its commit once the stages are done. It replaces an
// older file only when it is complete.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "ruvo/machinery/replacement.h"

namespace ruvo {

inline constexpr std::size_t xref_stream_buffer = 32768;

// input_path with its extension replaced by ".xref" (".xref" appended when it has none).
std::string xref_name_of(std::string_view path);

// What became of the .xref file: the name it was written under (empty when none was
// written) and whether it took that name.
struct xref_result {
    std::string path;
    bool complete = true;
};

class xref_file {
  public:
    // Opens the replacement of name; a file that cannot be opened is silently left out.
    void open(build_world& world, const std::string& name);
    // The stream the lines go to, or nullptr when no .xref file is written.
    std::FILE* stream() const { return out_ ? out_->stream() : nullptr; }
    // Puts the written file in place of the old one; the stream is closed either way.
    xref_result commit();

  private:
    std::unique_ptr<file_replacement> out_;
};

}  // namespace ruvo
