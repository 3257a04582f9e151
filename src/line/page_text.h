#pragma once
// Text from outside (station names, part IDs, file names) made safe for the
// place it goes in a page: it always shows as the text it is and never
// becomes markup, an attribute's end or a script.
#include <string>
#include <string_view>

namespace vx {

// For an element's content.
std::string html_text(std::string_view text);
// For an attribute's value between double quotes.
std::string html_attribute(std::string_view text);
// For a URL's query or path part: every byte but letters, digits and -._~ as %XX.
std::string url_part(std::string_view text);

}  // namespace vx
