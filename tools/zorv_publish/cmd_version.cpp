// zorv-publish version SITE --from OLD --to NEW: the next version of the game as one archive.
#include "commands.h"
#include "publish_error.h"

int RunVersion(const Invocation&) {
    throw PublishError("not written yet");
}
