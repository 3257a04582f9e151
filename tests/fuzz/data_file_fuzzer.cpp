// The viewer's reader of data files: arbitrary text either reads whole, and
// then writing what was read gives the same bytes back, or names the one line
// at fault and keeps only the samples before it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "record/csv_text.h"
#include "record/data_file_reader.h"
#include "tests/fuzz/fuzz_checks.h"

using vx::test::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const vx::DataFileRead read = vx::read_data_file(text);
    if (!read.problem.empty()) {
        require(read.problem.rfind("line ", 0) == 0, "a problem that names no line");
        require(read.problem.find('\n') == std::string::npos, "a problem of more than one line");
        require(read.headerWhole || read.samples.empty(), "samples without a whole header");
        return 0;
    }
    require(read.headerWhole, "a whole file without a whole header");
    require(static_cast<int>(read.samples.size()) == read.declaredCount, "a whole file with another count");
    std::vector<int32_t> stored;
    for (const vx::ReadSample& sample : read.samples) stored.push_back(sample.stored);
    const vx::FileSettings settings{read.run, read.mode, read.judgment};
    require(vx::data_file_text(settings, read.start, stored) == text, "a whole file that is not written back the same");
    return 0;
}
