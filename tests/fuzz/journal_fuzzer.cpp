// Recovery of a journal that a run left behind, on an in-memory data folder.
// The first byte picks the journal: odd, the rest of the input is the whole
// journal; even, the session makes a real one of a run of (byte / 4 % 40)
// samples, of captures when bit 1 is set, and the rest of the input changes
// it: a two-byte position and a byte to put there, again and again, then a
// fraction in 256ths to cut it to. Recovery must never write
// outside the data folder, never lose a journal that holds a sample or damage
// without a data file made of it, and every data file it writes must be whole.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "record/journal_format.h"
#include "record/journal_recovery.h"
#include "tests/fuzz/fuzz_checks.h"
#include "tests/support/fakes.h"
#include "tests/unit/meter_rig.h"

namespace {

using vx::test::require;

// A run of the real session, left running: its journal is what a kill leaves.
std::string real_journal(int samples, bool triggerOnly) {
    vx::test::TestRig rig;
    rig.meterReady();
    if (triggerOnly) rig.ui.toggleBox(vx::CHECK_TRIG_ONLY);
    vx::test::startRecording(rig, {});
    for (int i = 0; i < samples; ++i) {
        rig.receive(vx::test::readingFrame(static_cast<int16_t>(i * 37 - 500), i % 3 == 0));
        if (triggerOnly) rig.session.capture();
    }
    return rig.files.onlyJournal();
}

std::string changed(std::string journal, const uint8_t* data, size_t size) {
    size_t at = 0;
    while (at + 3 <= size && !journal.empty()) {
        const size_t position = (size_t(data[at]) << 8 | data[at + 1]) % journal.size();
        journal[position] = static_cast<char>(data[at + 2]);
        at += 3;
    }
    if (at < size && data[at] != 0) journal.resize(journal.size() * data[at] / 256);
    return journal;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t choice = data[0];
    std::string journal;
    if (choice & 1) journal.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    else journal = changed(real_journal(choice / 4 % 40, choice & 2), data + 1, size - 1);

    vx::test::MemoryFiles files;
    files.directories.insert(files.directory);
    const std::string path = files.directory + "/R240303-0905-07.csv.journal";
    files.journals[path] = journal;
    // Only a journal that holds no sample and no damage may go without a trace.
    vx::RecordingRun told;
    const vx::JournalReading reading = vx::read_journal(journal, journal.size(), told);
    const bool mayVanish = reading.headerFault.empty() && !reading.damaged() && told.sampleCount == 0;
    vx::recover_left_runs(files);

    // A journal kept as damaged is renamed into the files beside it.
    const std::string inside = files.directory + "/";
    bool journalKept = false, dataFileMade = false;
    for (const auto& [name, text] : files.files) {
        require(name.rfind(inside, 0) == 0, "a file outside the data folder");
        if (name.rfind(path, 0) == 0) {
            journalKept = true;
        } else {
            vx::test::check_data_file(text);
            dataFileMade = true;
        }
    }
    for (const auto& [name, text] : files.journals) {
        require(name.rfind(inside, 0) == 0, "a journal outside the data folder");
        journalKept = journalKept || name.rfind(path, 0) == 0;
    }
    require(journalKept || dataFileMade || mayVanish, "a journal gone without a data file");
    return 0;
}
