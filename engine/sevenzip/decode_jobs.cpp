#include "decode_jobs.h"

#include "archive_extract.h"
#include "lzma2_chunks.h"

namespace sevenzip {

namespace {

constexpr std::uint64_t kBufferCost = 2u << 20;  // input and output blocks of one decoder

DecodeJob WholeFolder(const Index& index, std::uint32_t i) {
    const Folder& f = index.folders[i];
    DecodeJob job;
    job.folder = i;
    job.run.packOffset = f.packOffset;
    job.run.packSize = f.packSize;
    job.run.unpackSize = f.unpackSize;
    return job;
}

}  // namespace

std::vector<DecodeJob> PlanJobs(const ByteSource& source, const Index& index,
                                const std::atomic<bool>* stop) {
    std::vector<DecodeJob> jobs;
    for (std::uint32_t i = 0; i < index.folders.size(); ++i) {
        const Folder& f = index.folders[i];
        // The branch filter's state runs through the whole stream: such folders stay whole.
        const bool splittable =
            f.method == Method::Lzma2 && !f.bcj && f.unpackSize >= 2 * kMinJobOutput;
        std::vector<Lzma2Part> parts;
        if (splittable) parts = SplitLzma2(source, f.packOffset, f.packSize, kMinJobOutput, stop);
        if (parts.size() < 2) {
            jobs.push_back(WholeFolder(index, i));
            continue;
        }
        std::uint64_t total = 0;
        for (const Lzma2Part& p : parts) total += p.unpackSize;
        if (total != f.unpackSize) throw ExtractError("the archive is damaged: folder size");
        for (const Lzma2Part& p : parts) {
            DecodeJob job;
            job.folder = i;
            job.run.packOffset = f.packOffset + p.packOffset;
            job.run.packSize = p.packSize;
            job.run.unpackSize = p.unpackSize;
            job.run.longestReach = p.longestRun;
            job.unpackOffset = p.unpackOffset;
            jobs.push_back(job);
        }
    }
    for (DecodeJob& job : jobs)
        job.memory = DecoderDictionary(index.folders[job.folder], job.run) + kBufferCost;
    return jobs;
}

}  // namespace sevenzip
