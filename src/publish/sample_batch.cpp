#include "publish/sample_batch.h"

namespace vx {
namespace {

using F = RecordField;
constexpr RecordField kSharedFields[] = {F::Station, F::Run,      F::FileNumber, F::Part,           F::Mode,
                                         F::Judgment, F::Lower,   F::Upper,      F::Operator,       F::Meter,
                                         F::CalibrationDue, F::Lot};
constexpr RecordField kOwnFields[] = {F::Time, F::Seq, F::Index, F::Value, F::Pole, F::OverRange, F::Verdict};

}  // namespace

bool SampleBatch::add(const ResultRecord& sample) {
    std::string shared = json_members(sample, kSharedFields);
    if (count_ > 0 && shared != shared_) return false;
    shared_ = std::move(shared);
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
