/*
 * Walks the folders in order and turns each into one job or several. A folder that can be cut gets
 * a splitter, which stays in place between calls and yields one part per call until it runs out;
 * only then does the walk move on. The parts' sizes are summed along the way and must match the
 * folder's size exactly.
 */
#include "sevenzip/decode_jobs.h"

#include "base/errors.h"

namespace sevenzip {

namespace {
constexpr std::uint64_t kBufferCost = 2u << 20;  // input and output blocks of one decoder
}  // namespace

JobPlanner::JobPlanner(const ByteSource& source, const Index& index, const std::atomic<bool>* stop)
    : source_(source), index_(index), stop_(stop) {}

bool JobPlanner::Next(DecodeJob& job) {
    for (;;) {
        if (splitter_) {
            const Folder& f = index_.folders[folder_];
            Lzma2Part p;
            if (splitter_->Next(p)) {
                splitOutput_ += p.unpackSize;
                // Checked before the part is handed out, so no job reaches past the folder's
                // declared output.
                if (splitOutput_ > f.unpackSize)
                    throw ExtractError("the archive is damaged: folder size");
                job = DecodeJob{};
                job.folder = folder_;
                job.run.packOffset = f.packOffset + p.packOffset;
                job.run.packSize = p.packSize;
                job.run.unpackSize = p.unpackSize;
                job.run.longestReach = p.longestRun;
                job.unpackOffset = p.unpackOffset;
                job.dictionary = DecoderDictionary(f, job.run);
                job.memory = job.dictionary + kBufferCost;
                return true;
            }
            // Too little output shows only once the parts run out, when earlier jobs have already
            // been handed out.
            if (splitOutput_ != f.unpackSize)
                throw ExtractError("the archive is damaged: folder size");
            splitter_.reset();
            ++folder_;
            continue;
        }
        if (folder_ >= index_.folders.size()) return false;
        const Folder& f = index_.folders[folder_];
        // The branch filter's state runs through the whole stream: such folders stay whole.
        if (f.method == Method::Lzma2 && !f.bcj && f.unpackSize >= 2 * kMinJobOutput) {
            // Below 16 MiB of output, two jobs of the 8 MiB minimum would not fit, so smaller
            // folders take the whole-folder path.
            splitter_.emplace(source_, f.packOffset, f.packSize, kMinJobOutput, stop_);
            splitOutput_ = 0;
            continue;
        }
        // The caller may pass the same job again, so it is cleared: the offset and reach not set
        // below must not linger from an earlier part.
        job = DecodeJob{};
        job.folder = folder_++;
        job.run.packOffset = f.packOffset;
        job.run.packSize = f.packSize;
        job.run.unpackSize = f.unpackSize;
        job.dictionary = DecoderDictionary(f, job.run);
        job.memory = job.dictionary + kBufferCost;
        return true;
    }
}

std::vector<DecodeJob> PlanJobs(const ByteSource& source, const Index& index,
                                const std::atomic<bool>* stop) {
    JobPlanner planner(source, index, stop);
    std::vector<DecodeJob> jobs;
    DecodeJob job;
    while (planner.Next(job)) jobs.push_back(job);
    return jobs;
}

}  // namespace sevenzip
