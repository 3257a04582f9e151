#pragma once
// Samples travelling several to a message on "vx350/<station>/samples": the
// members they share (station, run, file, part, mode, judgment, limits, who,
// meter, lot) once, then a list of each sample's own. A sample that shares
// other values does not go in, so that what is said once holds for all of it.
#include <cstddef>
#include <string>
#include <string_view>

#include "record/result_record.h"

namespace vx {

// The last level of the batch's topic; a collector reads each of its samples as a sample message.
inline constexpr std::string_view kSampleBatchKind = "samples";

// A batch goes out once it holds this many samples or this many bytes (half of
// what a collector takes), or once it is kSampleBatchTicks read ticks old.
inline constexpr int kSampleBatchSamples = 50;
inline constexpr std::size_t kSampleBatchBytes = 8 * 1024;
inline constexpr int kSampleBatchTicks = 10;  // 1 s

class SampleBatch {
public:
    // False, taking nothing, when the sample shares other values than those in the batch.
    bool add(const ResultRecord& sample);
    bool empty() const { return count_ == 0; }
    bool full() const;
    // The payload of the samples in the batch so far.
    std::string payload() const;
    void clear();

private:
    ResultRecord first_;  // what the shared members are made of
    std::string shared_, samples_;
    int count_ = 0;
};

}  // namespace vx
