/*
 * Writes and reads the one-line text form of a detached signature. The reader works from the end
 * of the line inwards, then through the tag, the id and the base64, and fills a local value first,
 * so a refused text leaves the caller's structure untouched.
 */
#include "signature/signature_file.h"

#include <algorithm>

#include "signature/base64_text.h"
#include "signature/signed_message.h"

namespace {
constexpr std::size_t kKeyIdDigits = 16;

bool IsKeyId(const std::string& text) {
    return text.size() == kKeyIdDigits && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}
}  // namespace

std::string FormatSignatureFile(const SignatureFile& file) {
    return std::string(kSignatureFormatTag) + " " + file.keyId + " " +
           EncodeBase64(
               {reinterpret_cast<const char*>(file.signature.data()), file.signature.size()}) +
           "\n";
}

bool ParseSignatureFile(const std::string& text, SignatureFile& file) {
    if (text.size() > kMaxSignatureFileSize) return false;
    std::string line = text;
    if (line.empty() || line.back() != '\n') return false;
    line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string tag = std::string(kSignatureFormatTag) + " ";
    if (line.compare(0, tag.size(), tag) != 0) return false;
    const std::size_t idStart = tag.size();
    // The tag and its space take 11 characters, so the id fills 11 to 26, the space sits at 27 and
    // the base64 starts at 28.
    const std::size_t idEnd = idStart + kKeyIdDigits;
    // Proves that line[idEnd] exists and that the substr below starts no later than the end.
    if (line.size() < idEnd + 1 || line[idEnd] != ' ') return false;
    SignatureFile parsed;
    parsed.keyId = line.substr(idStart, kKeyIdDigits);
    std::string signature;
    if (!IsKeyId(parsed.keyId) || !DecodeBase64Exact(std::string_view(line).substr(idEnd + 1),
                                                     parsed.signature.size(), signature))
        return false;
    // The copy has no bound of its own: it relies on the decoder having been asked for exactly the
    // array's size.
    std::copy(signature.begin(), signature.end(), parsed.signature.begin());
    file = std::move(parsed);
    return true;
}
