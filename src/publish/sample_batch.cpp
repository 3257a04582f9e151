#include "publish/sample_batch.h"

namespace vx {
namespace {

using F = RecordField;
constexpr RecordField kSharedFields[] = {F::Station, F::Run,      F::FileNumber, F::Part,           F::Mode,
                                         F::Judgment, F::Lower,   F::Upper,      F::Operator,       F::Meter,
                                         F::CalibrationDue, F::Lot};
constexpr RecordField kOwnFields[] = {F::Time, F::Seq, F::Index, F::Value, F::Pole, F::OverRange, F::Verdict};

// Equal in what the shared members are made of, so that their text is the same: compared as
// values, as making their text for every sample would cost more than the rest of publishing it.
bool shares(const ResultRecord& a, const ResultRecord& b) {
    return a.kind == b.kind && a.station == b.station && a.run == b.run && a.fileNumber == b.fileNumber &&
           a.part == b.part && mode_log_name(a.reading.mode) == mode_log_name(b.reading.mode) &&
           a.judgment == b.judgment && a.lower == b.lower && a.upper == b.upper && a.limitDigits == b.limitDigits &&
           a.context == b.context;
}

}  // namespace

bool SampleBatch::add(const ResultRecord& sample) {
    if (count_ == 0) {
        first_ = sample;
        shared_ = json_members(sample, kSharedFields);
    } else if (!shares(sample, first_)) {
        return false;
    }
    samples_ += (count_ > 0 ? ",{" : "{") + json_members(sample, kOwnFields) + "}";
    ++count_;
    return true;
}

bool SampleBatch::full() const {
    return count_ >= kSampleBatchSamples || shared_.size() + samples_.size() >= kSampleBatchBytes;
}

std::string SampleBatch::payload() const { return "{" + shared_ + ",\"samples\":[" + samples_ + "]}"; }

void SampleBatch::clear() {
    shared_.clear();
    samples_.clear();
    count_ = 0;
}

}  // namespace vx
