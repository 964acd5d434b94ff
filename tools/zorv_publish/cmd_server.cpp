// zorv-publish server SITE --name NAME ...: a server and its item table.
#include "commands.h"
#include "publish_error.h"

int RunServer(const Invocation&) {
    throw PublishError("not written yet");
}
