#include "signature/base64_text.h"

#include <sodium.h>

#include "signature/sodium_init.h"

namespace {
constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;
}

std::string EncodeBase64(std::string_view bytes) {
    EnsureSodium();
    std::string text(sodium_base64_encoded_len(bytes.size(), kVariant), '\0');
    sodium_bin2base64(text.data(), text.size(),
                      reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), kVariant);
    text.pop_back();  // the terminating NUL
    return text;
}

bool DecodeBase64Exact(std::string_view text, std::size_t size, std::string& bytes) {
    EnsureSodium();
    // The only text that encodes `size` bytes has this length; checking it first also bounds
    // the work on hostile input.
    if (text.size() != sodium_base64_encoded_len(size, kVariant) - 1) return false;
    std::string out(size, '\0');
    std::size_t written = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), nullptr, &written, &end, kVariant) != 0)
        return false;
    if (written != size || end != text.data() + text.size()) return false;
    // Stray bits in the last character would let two texts stand for one value.
    if (EncodeBase64(out) != text) return false;
    bytes = std::move(out);
    return true;
}
