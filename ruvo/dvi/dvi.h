// DVI files of the build: the test for CCT's font format and the copy that puts the user's
// file names back into the source specials.
#pragma once

#include <cstddef>

namespace ruvo {

class build_world;
struct fnmap_entry;

// The files are opened through the world given.

// Tells from the trailer and the postamble alone whether the DVI file `name` (".dvi" is
// appended when the name has no extension) defines a CCT font: "ccdummy" exactly, or a name
// beginning with "ccfnt". Returns 1 for such a file, 0 otherwise; a file that cannot be opened
// or is not valid also gives 0, after a message on stderr.
int patchdvi_check(build_world& world, const char* name);

// Whether the file `name` is a whole DVI file as far as its two ends tell: it begins with the
// preamble's pre and id, ends with the trailer, and the postamble that the trailer points to
// runs from post through its font definitions to the post_post of the trailer. A file cut
// short (a full disk) fails. Prints nothing.
bool dvi_file_complete(build_world& world, const char* name);

// Result codes of patch_dvi_file.
inline constexpr int patch_ok = 0;
inline constexpr int patch_cannot_read = 1;   // input not readable, or no memory
inline constexpr int patch_invalid = 2;       // input does not begin with pre and id 2
inline constexpr int patch_cannot_write = 3;  // output cannot be created or written completely

// Copies the DVI file `in_name` to `out_name`, rewriting every "src:" special whose file name
// is a temporary copy (ruvotemp_KEY) found in `map` (`count` entries sorted by key) so that it
// names the entry's path; every special is re-encoded in its shortest form and all pointers
// and the trailer padding are recomputed. Returns one of the codes above; prints its own
// messages on stderr.
int patch_dvi_file(build_world& world, const char* in_name, const char* out_name,
                   const fnmap_entry* map, std::size_t count);

}  // namespace ruvo
