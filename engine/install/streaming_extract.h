// Installs an archive while it downloads. The archive's index lies at its end: it is fetched
// ahead with ranged requests, and the folders then decode, on every core, behind the download,
// into a staging folder. Nothing moves into the game folder here: the caller installs the staged
// archive once the download is whole and its signature checked. Whenever anything goes
// otherwise (no ranges, a download that starts over, bytes fetched ahead that differ from the
// file, an archive our reader does not decode, a damaged one), the staging is dropped and the
// caller extracts the finished file as it always did, which also gives the failure its message.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "download/byte_observer.h"
#include "sevenzip/fetching_source.h"

namespace sevenzip {
class ArrivingSource;
}
class StagedArchive;

class StreamingExtract : public ByteObserver {
public:
    // Archives smaller than this are extracted after their download: the requests ahead would
    // cost more than they save.
    static constexpr std::uint64_t kMinSize = 4u << 20;

    // What an archive may ask for before its signature is known. The bytes are anybody's until
    // then: an archive that declares a larger dictionary (memory), more entries (files in the
    // staging folder) or longer names in all (memory for their checks, the index's own copy
    // included) waits for the whole download and its signature, and is extracted then. The
    // archives zorv-publish makes stay within the first two; a patch of 65536 entries within
    // the third while its names average 64 bytes.
    static constexpr std::uint64_t kMaxUncheckedDictionary = 64u << 20;
    static constexpr std::size_t kMaxUncheckedEntries = 65536;
    static constexpr std::uint64_t kMaxUncheckedNameBytes = 4u << 20;

    // Answers exactly `size` bytes of the archive at `offset` from the server, or throws; gives
    // up soon once `abort` is raised.
    using Fetch = std::function<std::vector<std::uint8_t>(std::uint64_t offset, std::size_t size,
                                                          const std::atomic<bool>& abort)>;

    // `file` is where the download writes the archive. `stop` ends the decoding (the caller's
    // extraction then reports it).
    StreamingExtract(std::filesystem::path file, std::string archiveName,
                     std::filesystem::path gameDir, Fetch fetch, const std::atomic<bool>* stop);
    // Stops the decoding and drops the staging folder, unless Finish() handed it over.
    ~StreamingExtract() override;
    StreamingExtract(const StreamingExtract&) = delete;
    StreamingExtract& operator=(const StreamingExtract&) = delete;

    // The download knows the archive's size: decoding starts (on the first call; a later call
    // with another size gives up).
    void Begin(std::uint64_t size);

    // ByteObserver, on the download's thread.
    void Restart() override;
    void Bytes(const void* data, std::size_t size) override;

    // The download ended whole. Waits for the decoding; answers the staged archive when every
    // entry decoded from exactly the bytes now in the file, nullptr when the file must be
    // extracted instead.
    std::unique_ptr<StagedArchive> Finish();

private:
    void Decode();
    void GiveUp();
    bool PiecesMatchFile() const;

    const std::filesystem::path file_;
    const std::string archiveName_;
    const std::filesystem::path gameDir_;
    const Fetch fetch_;
    const std::atomic<bool>* stop_;
    std::atomic<bool> abort_{false};      // the decoder's own stop flag
    std::atomic<bool> indexRead_{false};  // the index came ahead; decoding is under way

    std::uint64_t size_ = 0;
    std::uint64_t received_ = 0;  // bytes the download wrote
    bool begun_ = false;
    bool gaveUp_ = false;
    std::unique_ptr<sevenzip::ArrivingSource> source_;
    std::thread thread_;

    // Written by the decoding thread, read after it ended.
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::vector<sevenzip::Piece> pieces_;
    std::unique_ptr<StagedArchive> staged_;
};
