/*
 * Creates, stores and loads an Ed25519 secret key. WriteFile and ReadFile share one strict text
 * layout, and ReadFile also recomputes the key from its seed before it returns it. Key bytes held
 * in the object and in the local buffers here are zeroed when they go out of scope, on the error
 * paths too.
 */
#include "signature/secret_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/errors.h"
#include "signature/base64_text.h"
#include "signature/sodium_init.h"

namespace {

constexpr std::size_t kMaxKeyFileSize = 256;

// A file descriptor closed when it goes out of scope.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

std::string FileText(const std::filesystem::path& path, const char* what) {
    return path.string() + ": " + what;
}

// Zeroes a buffer that held key material when it goes out of scope.
struct Wiped {
    std::string& text;
    ~Wiped() { sodium_memzero(text.data(), text.size()); }
};

}  // namespace

SecretKey::SecretKey() {
    EnsureSodium();
}

SecretKey::~SecretKey() {
    sodium_memzero(bytes_.data(), bytes_.size());
}

// Moving an array copies it, so the source is zeroed to avoid leaving a second copy of the key
// behind.
SecretKey::SecretKey(SecretKey&& other) noexcept : bytes_(other.bytes_) {
    sodium_memzero(other.bytes_.data(), other.bytes_.size());
}

SecretKey SecretKey::Generate() {
    SecretKey key;
    // The public half is also stored inside the secret key, where Public() reads it.
    PublicKey unused;
    crypto_sign_keypair(unused.bytes.data(), key.bytes_.data());
    return key;
}

PublicKey SecretKey::Public() const {
    PublicKey key;
    crypto_sign_ed25519_sk_to_pk(key.bytes.data(), bytes_.data());
    return key;
}

void SecretKey::WriteFile(const std::filesystem::path& path) const {
    std::string text = std::string(kSecretKeyFileTag) + "\n" +
                       EncodeBase64({reinterpret_cast<const char*>(bytes_.data()), bytes_.size()}) +
                       "\n";
    // Declared before the file is opened, so the text is wiped even when opening throws.
    Wiped wipe{text};
    Fd file{::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
    if (file.fd < 0) throw FileError(FileText(path, std::strerror(errno)));
    // The mode asked for at creation is cut by the umask only, never widened; say it anyway.
    bool ok = ::fchmod(file.fd, 0600) == 0;
    // One write may take fewer bytes than asked, so the loop goes on from `done`; an interrupted
    // call is simply repeated.
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(file.fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    // Brings out delayed write errors while the file can still be removed.
    ok = ok && ::fsync(file.fd) == 0;
    // Saved now because unlink may change errno. The unlink can only hit a file made by this call,
    // since O_EXCL refused an existing one.
    const int err = errno;
    if (!ok) {
        ::unlink(path.c_str());
        throw FileError(FileText(path, std::strerror(err)));
    }
}

SecretKey SecretKey::ReadFile(const std::filesystem::path& path) {
    Fd file{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    if (file.fd < 0) throw FileError(FileText(path, std::strerror(errno)));
    struct stat st {};
    // Asks the open descriptor, not the path, so the file checked is the file read.
    if (::fstat(file.fd, &st) != 0) throw FileError(FileText(path, std::strerror(errno)));
    if (!S_ISREG(st.st_mode)) throw FileError(FileText(path, "not a plain file"));
    // Any group or other permission bit refuses the file: 0640 & 077 is 040, while 0600 gives 0.
    if (st.st_mode & 077)
        throw FileError(FileText(path, "the secret key can be read by others (chmod 600 it)"));
    // One byte above the limit, so that a longer file shows up as `size` > kMaxKeyFileSize.
    std::string text(kMaxKeyFileSize + 1, '\0');
    Wiped wipe{text};
    std::size_t size = 0;
    while (size < text.size()) {
        const ssize_t n = ::read(file.fd, text.data() + size, text.size() - size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw FileError(FileText(path, std::strerror(errno)));
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
    }
    const std::string header = std::string(kSecretKeyFileTag) + "\n";
    SecretKey key;
    // Leaves out the header and the final newline: a valid file has 18 + 88 + 1 = 107 bytes, so
    // the body is 107 - 19 = 88. The std::min keeps a short file from wrapping below zero.
    const std::size_t bodySize = size - std::min(size, header.size() + 1);
    std::string bytes;
    // Holds a reference, so it wipes what `bytes` contains at the end, not the empty string of
    // now.
    Wiped wipeBytes{bytes};
    // The order matters: the buffer is NUL beyond `size`, so a matching header proves at least 18
    // bytes were read, and only then is `size - 1` a valid index.
    if (size > kMaxKeyFileSize || text.compare(0, header.size(), header) != 0 ||
        text[size - 1] != '\n' ||
        !DecodeBase64Exact(std::string_view(text).substr(header.size(), bodySize),
                           key.bytes_.size(), bytes))
        throw FileError(FileText(path, "not a zorv secret key file"));
    std::copy(bytes.begin(), bytes.end(), key.bytes_.begin());
    // The public half must be the one the seed gives, or signatures would not verify.
    PublicKey derived;
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> again{};
    // Reads only the first 32 bytes of the stored key, the seed, and rebuilds all 64 for the
    // comparison.
    crypto_sign_seed_keypair(derived.bytes.data(), again.data(), key.bytes_.data());
    const bool same = sodium_memcmp(again.data(), key.bytes_.data(), again.size()) == 0;
    // Done before the throw, so the copy is gone on both ways out.
    sodium_memzero(again.data(), again.size());
    if (!same) throw FileError(FileText(path, "the secret key file is damaged"));
    return key;
}
