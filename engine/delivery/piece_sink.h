// Where the decoded bytes of a fetched file go: cut into the manifest's pieces, each checked
// against its hash as it ends and only then written, so a file is never read back to be checked
// and a piece that does not hold is known at once (and can be fetched again alone). A large
// file's pieces are hashed and written on a thread of their own while the next ones decode.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "delivery/manifest.h"

// A piece whose bytes do not match the manifest's hash (or a file longer than its manifest).
class PieceMismatch : public std::runtime_error {
public:
    PieceMismatch(const std::string& text, std::size_t piece)
        : std::runtime_error(text), piece(piece) {}
    std::size_t piece;
};

typedef struct ZSTD_DCtx_s ZSTD_DCtx;

class PieceSink {
public:
    // Writes into `fd` (kept open by the caller) from piece `first` on; pieces before it are
    // already in the file. With `fd` -1 the bytes are only checked (they are in the file
    // already). `threaded`: hash and write on a thread of their own.
    PieceSink(int fd, const ManifestEntry& entry, std::uint32_t pieceSize, std::size_t first,
              bool threaded);
    ~PieceSink();
    PieceSink(const PieceSink&) = delete;
    PieceSink& operator=(const PieceSink&) = delete;

    // The next decoded bytes. Throws PieceMismatch for a piece that does not hold, FileError
    // when the file cannot be written (a full disk included).
    void Write(const char* data, std::size_t size);
    // The next bytes of the file's object, from the frame of piece `first` on, decoded as they
    // come straight into the piece's buffer; each frame must be as long as the manifest says.
    // Throws PieceMismatch also for a frame that does not decode to exactly its piece.
    void WriteFrames(const char* data, std::size_t size);
    // Waits for the pieces under way; throws as Write does, and PieceMismatch naming the first
    // missing piece when the bytes ended early.
    void Finish();
    // Pieces checked and written so far, counting from the first of the file.
    std::size_t piecesDone() const { return done_.load(); }

    struct DCtxDeleter {
        void operator()(ZSTD_DCtx* c) const;
    };

private:
    struct Piece {
        std::unique_ptr<char[]> bytes;  // room for one piece
        std::size_t size = 0;
    };

    Piece Buffer();          // an empty piece buffer, one handed back when there is one
    void Take(Piece piece);  // a whole piece, in order
    void Check(Piece& piece, std::size_t index);
    void Work();
    void Rethrow();
    std::size_t Length(std::size_t index) const;

    int fd_;
    const ManifestEntry& entry_;
    std::uint32_t pieceSize_;
    std::size_t next_;  // index of the piece being filled
    Piece filling_;
    std::uint64_t frameIn_ = 0;  // bytes of piece next_'s frame that have come so far
    std::atomic<std::size_t> done_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Piece> queue_;
    std::vector<std::unique_ptr<char[]>> spare_;  // buffers the hashing thread is done with
    bool closing_ = false;
    std::exception_ptr error_;
    std::atomic<bool> failed_{false};
    std::thread worker_;
    std::unique_ptr<ZSTD_DCtx, DCtxDeleter> decoder_;  // taken at the first frame, kept after
};
