#include "content_hash.h"

#include "sodium_init.h"

ContentHasher::ContentHasher() {
    EnsureSodium();
    Restart();
}

void ContentHasher::Restart() {
    crypto_generichash_init(&state_, nullptr, 0, std::tuple_size_v<ContentHash>);
}

void ContentHasher::Update(const void* data, std::size_t size) {
    crypto_generichash_update(&state_, static_cast<const unsigned char*>(data), size);
}

ContentHash ContentHasher::Final() {
    ContentHash hash;
    crypto_generichash_final(&state_, hash.data(), hash.size());
    Restart();
    return hash;
}

ContentHash HashContent(std::string_view bytes) {
    ContentHasher hasher;
    hasher.Update(bytes.data(), bytes.size());
    return hasher.Final();
}
