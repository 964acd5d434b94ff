/*
 * Passes the bytes to the platform's Sha256, so that content hashed in pieces and a whole buffer
 * hashed at once give the same result.
 */
#include "signature/content_hash.h"

ContentHasher::ContentHasher() = default;

ContentHasher::~ContentHasher() = default;

void ContentHasher::Restart() {
    sha_.Restart();
}

void ContentHasher::Update(const void* data, std::size_t size) {
    sha_.Update(data, size);
}

ContentHash ContentHasher::Final() {
    return sha_.Final();
}

ContentHash HashContent(std::string_view bytes) {
    ContentHasher hasher;
    hasher.Update(bytes.data(), bytes.size());
    return hasher.Final();
}
