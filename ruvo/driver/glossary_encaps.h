// The glossaries package's answer to makeindex's "multiple encaps for the same page"
// warning, as its makeglossaries script gives it: of the entries of one term on the same
// location (same counter and prefix) with different formats, one is kept (a range
// format first, else a format other than the default \glsnumberformat, never \glsignore
// over another), and the sorting program runs again on the input so repaired.
#pragma once

#include <string>
#include <string_view>

namespace ruvo {

// Whether a sorting program's transcript reports the conflict.
bool reports_multiple_encaps(std::string_view transcript);

// The input's \glossaryentry lines with the conflicts resolved. False (and repaired left
// empty) when a line is not a \glossaryentry line that can be read: the input then stays
// as it is.
bool resolve_encap_clashes(std::string_view input, std::string& repaired);

struct build_job;
struct glossary_style;
struct index_pass;

// After a glossary pass (of the style given) ran `command`: when its transcript reports the
// conflict, the input is repaired and the command runs once more (fatal, as the pass).
void repair_glossary_encaps(const build_job& job, const index_pass& pass,
                            const glossary_style& style, const std::string& command);

}  // namespace ruvo
