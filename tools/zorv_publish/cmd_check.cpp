// zorv-publish check SITE --game DIR PATH...: file checks with their repair archives.
#include "commands.h"
#include "publish_error.h"

int RunCheck(const Invocation&) {
    throw PublishError("not written yet");
}
