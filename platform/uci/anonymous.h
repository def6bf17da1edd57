// Names for the sections a file leaves unnamed.
#pragma once

#include "platform/uci/package.h"

// Gives every anonymous section of a fully read package the name "cfg"
// followed by six lowercase hexadecimal digits: two of its position among
// all sections, four of a hash of its type and position. The same file
// always gets the same names. A name already taken, by a named section or
// an earlier anonymous one, draws the hash again. UCI_OK, UCI_ERR_MEM, or
// UCI_ERR_PARSE, with the section's line in *fault_line, when a file has so
// many names of that shape that no free one turns up. `count` is how many
// sections are anonymous.
int name_anonymous_sections(store_package *package, size_t count, int *fault_line);
