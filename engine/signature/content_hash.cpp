#include "signature/content_hash.h"

#include <openssl/evp.h>

#include <new>

ContentHasher::ContentHasher() : context_(EVP_MD_CTX_new()) {
    if (!context_) throw std::bad_alloc();
    Restart();
}

ContentHasher::~ContentHasher() {
    EVP_MD_CTX_free(context_);
}

void ContentHasher::Restart() {
    EVP_DigestInit_ex(context_, EVP_sha256(), nullptr);
}

void ContentHasher::Update(const void* data, std::size_t size) {
    EVP_DigestUpdate(context_, data, size);
}

ContentHash ContentHasher::Final() {
    ContentHash hash{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_, hash.data(), &length);
    Restart();
    return hash;
}

ContentHash HashContent(std::string_view bytes) {
    ContentHasher hasher;
    hasher.Update(bytes.data(), bytes.size());
    return hasher.Final();
}
