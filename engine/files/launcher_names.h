// The names the launcher and the updater keep in a game folder for themselves. No list,
// archive or manifest may name them, in any case: a patch that wrote there would replace the
// run lock, the download or staging folders, the record of what is installed or the log.
#pragma once

#include <string_view>

// Whether `relative` (components separated by '/' or '\'; empty and "." components skipped)
// names one of the launcher's own files or folders, or something inside one:
//  - in any folder, a name that starts with ".zorv-": at the top the run lock (.zorv-lock), the
//    download folder (.zorv-downloads), staging folders (.zorv-staging-...), the installed
//    manifest (.zorv-manifest) and the site's serial (.zorv-site-serial) with their temporary
//    files, and in every folder the temporary file of a file moved into place (.zorv-new-...)
//    and the running launcher's or updater's own file moved aside for its new version
//    (.zorv-old-..., files/moved_aside.h);
//  - at the top, "game.ver", "lists.cache", "launcher.log", "launcher.log.1", the server list
//    while it is read ("svl.evp"), and the temporary files written beside them.
// Names are compared after FoldNameCase, as a case-insensitive file system compares them.
bool IsLauncherName(std::string_view relative);
