// The .xref file from its opening to its commit.
#include "ruvo/driver/xref_file.h"

#include <utility>

#include "ruvo/machinery/file_names.h"

namespace ruvo {

std::string xref_name_of(std::string_view path) {
    std::string name(path.substr(0, file_ext_pos(path)));
    name += ".xref";
    return name;
}

void xref_file::open(build_world& world, const std::string& name) {
    auto out = std::make_unique<file_replacement>(world, name);
    std::FILE* stream = out->open("w+");
    if (!stream) return;
    // Fully buffered; the stream owns the buffer, so it lives exactly as long as the file.
    std::setvbuf(stream, nullptr, _IOFBF, xref_stream_buffer);
    out_ = std::move(out);
}

xref_result xref_file::commit() {
    xref_result result;
    if (!out_) return result;
    result.path = out_->target();
    result.complete = out_->commit() == 0;
    out_.reset();
    return result;
}

}  // namespace ruvo
