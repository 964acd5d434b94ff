/*
 * Describes each command as one row of data: its name, its help text, the options it takes and the
 * function that runs it. A new command needs a row here and a declaration of its function in the
 * header, and the options its function looks up have to be named in the row unless they come with
 * the `writes` flag.
 */
#include "commands.h"

// The table is built on the first call and lives until the program ends, so references and
// pointers into it stay valid.
const std::vector<Command>& CommandTable() {
    // Rows are filled by position, in the field order of Command. An option that may be repeated
    // stands in both lists, as --player-file does for init. The sign command has `writes` false
    // and therefore names --key itself, while version and check have it true and leave --key out
    // of their rows. Continuation lines of a summary carry their own indent of six spaces.
    static const std::vector<Command> table = {
        {"init",
         "SITE [--player-file GLOB]...",
         "make an empty site: the three lists and Launcher/dat/; GLOB marks the player's own\n"
         "      files (settings the game writes) in every version published after",
         {"--player-file"},
         {"--player-file"},
         true,
         RunInit},
        {"version",
         "SITE --from OLD --to NEW [--archive NAME] [--player-file GLOB]...",
         "add the next version: one archive of what NEW adds or changes against OLD, and the\n"
         "      delivery data of NEW (manifest, objects, deltas); GLOB marks the player's own "
         "files",
         {"--from", "--to", "--archive", "--player-file"},
         {"--player-file"},
         true,
         RunVersion},
        {"server",
         "SITE --name NAME --item-table FILE --arg ARGUMENT [--archive NAME]",
         "add a server, or replace the one of that name, with its item table",
         {"--name", "--item-table", "--arg", "--archive"},
         {},
         true,
         RunServer},
        {"check",
         "SITE --game DIR PATH...",
         "add file checks (or renew them) for game files, each with its repair archive",
         {"--game"},
         {},
         true,
         RunCheck},
        {"verify",
         "SITE_FOLDER_OR_URL [--public-key KEY]...",
         "read a site as the launcher does and report every problem (with keys: signatures too)",
         {"--public-key"},
         {"--public-key"},
         false,
         RunVerify},
        {"keygen",
         "KEYFILE",
         "make a publisher key pair: the secret key into KEYFILE (0600), the public key printed",
         {},
         {},
         false,
         RunKeygen},
        {"sign",
         "SITE --key KEYFILE [--public-key KEY]... [FILE]...",
         "sign a site's lists, archives, record and manifests (Launcher/...sig): those whose\n"
         "      signature holds under the key or a --public-key, and each FILE named once checked\n"
         "      (vsl.evp, dat/patch1.7z); never through a link; prints the SHA-256 of each",
         {"--key", "--public-key"},
         {"--public-key"},
         false,
         RunSign},
        {"push",
         "SITE DEST [--public-key KEY]... [--bwlimit RATE]",
         "copy a checked site to the server players read: DEST a folder or [user@]host:path\n"
         "      (rsync, over ssh), or rclone:REMOTE:PATH (rclone); content named by its hash\n"
         "      first, then manifests, archives, and the record and lists last; removes nothing",
         {"--public-key", "--bwlimit"},
         {"--public-key"},
         false,
         RunPush},
    };
    return table;
}
