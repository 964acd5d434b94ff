// zorv-publish keygen KEYFILE: a new publisher key pair. The secret key goes to a new file (mode
// 0600, never over an existing file); the public key is printed, for ZORV_PUBLISHER_KEYS.
#include <cstdio>

#include "base/errors.h"
#include "commands.h"
#include "publish_error.h"
#include "signature/secret_key.h"

int RunKeygen(const Invocation& args) {
    if (args.words.size() != 1) {
        std::fputs("zorv-publish keygen: give the file for the new secret key\n", stderr);
        return kExitUsage;
    }
    const SecretKey key = SecretKey::Generate();
    try {
        key.WriteFile(args.words[0]);
    } catch (const FileError& e) {
        throw PublishError(std::string("cannot create the secret key file ") + e.what());
    }
    std::printf("%s\n", PublicKeyText(key.Public()).c_str());
    std::fprintf(stderr,
                 "zorv-publish keygen: secret key written to %s (keep it off the update server "
                 "and back it up); the public key above goes into ZORV_PUBLISHER_KEYS\n",
                 args.words[0].c_str());
    return kExitOk;
}
