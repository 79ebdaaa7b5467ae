#pragma once

#include <cstddef>
#include <string>

namespace tandrel {

// Names on a console line, so that one action stays one line whatever bytes a name holds.
// A name of printable characters (valid UTF-8, non-ASCII included) is shown as it is; any
// other is put in double quotes with C escapes, as `ls --quoting-style=c` writes it: \n \t
// \r \a \b \f \v \\ \" and every other control character or byte that is no valid UTF-8 as
// three octal digits (\302). Reading the escapes back gives the exact bytes.
std::string quotedName(const std::string& name);

// The same escapes without the quotes, for texts that hold names among words (a reason, the
// new name of a renaming).
std::string escapedText(const std::string& text);

// The length of the valid UTF-8 sequence at text[at], or 0 when the bytes there are none
// (overlong forms, surrogates and values above U+10FFFF included).
size_t utf8SequenceAt(const std::string& text, size_t at);

}  // namespace tandrel
