// Where Qt's own messages go. By default nothing reaches stderr: warnings and errors are written
// to the run log, chatter (the web engine's start-up report, debug and info lines) is dropped.
// Verbose: everything is also printed on stderr as Qt would print it.
#pragma once

// Install before the application object exists, so that its start-up messages are caught.
void InstallQtMessageLog(bool verbose);
