#pragma once
// The bytes of a journal (docs/journal.md): a header line with what the data
// file's header needs, then a line of fixed size per stored sample, each
// with a check of its own, and at last the line that names the file it became.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "record/recording_state.h"

namespace vx {

inline constexpr std::string_view kJournalSuffix = ".journal";
inline constexpr std::size_t kJournalRecordBytes = 18;
inline constexpr std::size_t kJournalHeaderMax = 512;
inline constexpr std::size_t kBecameLineMax = 512;
// The longest journal there is: a full file's samples, its continue record
// and the line of the file it became. What lies beyond is damage.
inline constexpr std::size_t kJournalBytesMax =
    kJournalHeaderMax + (kFileSamples + 1) * kJournalRecordBytes + kBecameLineMax;

using JournalRecord = char[kJournalRecordBytes];

// The header of the run's current file, from its name, start, kind and settings.
std::string journal_header(const RecordingRun& run);
// The record of the run's sample `index`, 1 for the first.
void sample_journal_record(const RecordingRun& run, int index, JournalRecord& record);
// The record that ends a file which the run continues in a next one.
void continuation_record(const RecordingRun& run, JournalRecord& record);
// A line of the journal's own: the text, its check, its end.
std::string journal_line(std::string text);
// The last line: the journal's samples are safe in the file at `path`.
std::string became_line(std::string_view path);

struct JournalReading {
    // Why the header could not be read; empty when it was.
    std::string headerFault;
    // The header is of a later version of this format: for a later program.
    bool laterVersion = false;
    // Records passed over between intact ones: a wrong check, shape or place.
    int damagedRecords = 0;
    // Bytes after the last intact record or line: a torn or damaged end.
    std::uint64_t unreadBytes = 0;
    // The file the journal became, when its last line says so.
    std::string became;
    bool damaged() const { return damagedRecords > 0 || unreadBytes > 0; }
};

// The run as its journal tells it: the file's name, start, kind and
// settings, and the samples of its intact records in order. `bytes` are the
// journal's first bytes, at most kJournalBytesMax, of `size` in all.
JournalReading read_journal(std::string_view bytes, std::uint64_t size, RecordingRun& run);

}  // namespace vx
