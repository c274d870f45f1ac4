/*
 * Maps a bucket to a JSON object and back, keeping sum and count so that mean() can be derived
 * after loading.
 */
#include "app/shell/HistoryBucket.h"

#include "platform/json/JsonCodec.h"

namespace tavelin {

void to_json(json::Json& out, const HistoryBucket& bucket)
{
    out = json::Json::object();
    json::put(out, "minuteStart", bucket.minuteStart);
    json::put(out, "min", bucket.min);
    json::put(out, "sum", bucket.sum);
    json::put(out, "count", bucket.count);
    json::put(out, "max", bucket.max);
}

void from_json(const json::Json& in, HistoryBucket& bucket)
{
    bucket.minuteStart = json::required<double>(in, "minuteStart");
    bucket.min = json::required<double>(in, "min");
    bucket.sum = json::required<double>(in, "sum");
    // Zero or less is accepted here; HistoryStore::readFromDisk drops such buckets afterwards.
    bucket.count = json::required<std::int64_t>(in, "count");
    bucket.max = json::required<double>(in, "max");
}

} // namespace tavelin
