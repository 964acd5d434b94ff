#include "flow/failure_text.h"

#include <cerrno>
#include <cstring>

#include "files/file_move.h"
#include "flow/status_texts.h"

namespace {
// The failing call's errno as its text names it: the engine's file errors end on strerror().
bool Names(const std::string& detail, int code) {
    return detail.find(std::strerror(code)) != std::string::npos;
}
}  // namespace

FailureText NetworkFailure(const std::string& detail, bool bytesCame) {
    if (detail.find("returned error") != std::string::npos) return {status::kServerFailed, detail};
    return {bytesCame ? status::kConnectionLost : status::kServerUnreachable, detail};
}

FailureText FileFailure(const std::string& detail, const char* sentence) {
    if (Names(detail, ENOSPC)) return {status::kDiskFull, detail};
    if (Names(detail, EBUSY) || Names(detail, ETXTBSY) ||
        detail.find(status::kFileInUse) != std::string::npos)
        return {status::kFileHeld, detail};
    return {sentence, detail};
}
