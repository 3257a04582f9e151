#pragma once
// The pages' HTML: shells the page's own script fills from the JSON API, and
// the find and export pages written whole. Every value from a station is
// escaped for where it goes.
#include <string>
#include <vector>

#include "publish/collector_messages.h"

namespace vx {

std::string overview_page();
std::string station_page(const std::string& station);
std::string find_page(const std::string& part, const std::vector<StationMessage>& captures, const std::string& problem);
std::string export_page(const std::vector<std::string>& stations, const std::string& today);

}  // namespace vx
