#pragma once
// The bytes of a journal (docs/journal.md): a header line with what the data
// file's header needs, then a line of fixed size per stored sample, each
// with a check of its own.
#include <cstddef>
#include <string>
#include <string_view>

#include "record/recording_state.h"

namespace vx {

inline constexpr std::string_view kJournalSuffix = ".journal";
inline constexpr std::size_t kJournalRecordBytes = 18;

using JournalRecord = char[kJournalRecordBytes];

// The header of the run's current file, from its name, start, kind and settings.
std::string journal_header(const RecordingRun& run);
// The record of the run's latest sample.
void latest_sample_record(const RecordingRun& run, JournalRecord& record);
// The record that ends a file which the run continues in a next one.
void continuation_record(const RecordingRun& run, JournalRecord& record);

struct JournalReading {
    // Bytes after the last whole record: a torn or damaged end.
    std::size_t unreadBytes = 0;
    // Why the header could not be read; empty when it was.
    std::string headerFault;
};

// The run as its journal tells it: the file's name, start, kind and
// settings, and its samples up to the first record that is not whole.
JournalReading read_journal(std::string_view bytes, RecordingRun& run);

}  // namespace vx
