/*
 * Finds what a patch from one game folder to another must carry. Both trees are walked into lists
 * sorted by relative name, which lets each side be looked up in the other by binary search. Names
 * and kinds are checked first, sizes settle what they can, and only files of equal size are read,
 * by a pool of threads that share an index and a table of results. When the threads have joined,
 * one pass over the new tree and one over the old fill the TreeChange.
 */
#include "tree_compare.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "files/crc32.h"
#include "files/entry_names.h"
#include "publish_error.h"

namespace fs = std::filesystem;

namespace {

struct Node {
    std::string rel;
    bool directory;
    std::uint64_t size;
    mode_t mode;
};

// Every folder and file under `root`, relative names with '/', without following links.
std::vector<Node> Walk(const fs::path& root, bool refuseLinks) {
    std::vector<Node> out;
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end;
    if (ec) throw PublishError(root.string() + ": " + ec.message());
    for (; it != end; it.increment(ec)) {
        if (ec) throw PublishError(root.string() + ": " + ec.message());
        const fs::path& p = it->path();
        struct stat st {};
        // lstat describes a link itself, not its target, so a link is neither folder nor plain
        // file below. In the old tree it is then left out, and a plain file of that name in the
        // new tree counts as new.
        if (::lstat(p.c_str(), &st) != 0) throw PublishError(p.string() + ": cannot be read");
        const std::string rel = p.lexically_relative(root).generic_string();
        if (S_ISDIR(st.st_mode)) {
            // The mask drops the file type and keeps the permission bits with setuid, setgid and
            // sticky, so modes can be compared directly.
            out.push_back({rel, true, 0, st.st_mode & 07777});
        } else if (S_ISREG(st.st_mode)) {
            out.push_back({rel, false, static_cast<std::uint64_t>(st.st_size), st.st_mode & 07777});
        } else if (refuseLinks) {
            throw PublishError(p.string() +
                               ": links and special files cannot be published (the launcher "
                               "installs plain files and folders only)");
        }
    }
    // The binary searches in CompareTrees need this order. It also puts a folder before its
    // contents, since "data" sorts before "data/a.txt".
    std::sort(out.begin(), out.end(), [](const Node& a, const Node& b) { return a.rel < b.rel; });
    return out;
}

// Every name of the new tree as the launcher takes it: in normal form by the rules of archive
// entries (the launcher's own names among the refused), and no two that one file system folds
// together. Checked before anything is read or written.
void RefuseUninstallableNames(const std::vector<Node>& nodes) {
    // One checker serves the whole loop, because a clash shows only against the names added
    // before.
    EntrySetChecker names;
    for (const Node& n : nodes) {
        std::string normal, why;
        if (!NormaliseEntryName(n.rel, normal, why) || normal != n.rel ||
            !names.Add(n.rel, n.directory, why))
            throw PublishError(n.rel + ": " + (why.empty() ? "not a name in normal form" : why) +
                               "; the launcher would refuse this version");
    }
}

}  // namespace

TreeChange CompareTrees(const fs::path& oldDir, const fs::path& newDir) {
    const std::vector<Node> before = Walk(oldDir, false);
    const std::vector<Node> after = Walk(newDir, true);
    RefuseUninstallableNames(after);
    auto find = [&](const std::string& rel) -> const Node* {
        auto it = std::lower_bound(before.begin(), before.end(), rel,
                                   [](const Node& n, const std::string& r) { return n.rel < r; });
        return it != before.end() && it->rel == rel ? &*it : nullptr;
    };

    TreeChange change;
    // Files of the same size in both: their checksums decide, taken on every core.
    std::vector<std::size_t> toCompare;
    // Threads write to different elements at the same time. That is allowed for char, but
    // vector<bool> packs its elements into shared bytes and would make it a data race.
    std::vector<char> changed(after.size(), 0);
    for (std::size_t i = 0; i < after.size(); ++i) {
        const Node& n = after[i];
        const Node* old = find(n.rel);
        if (old && old->directory != n.directory)
            throw PublishError(n.rel + ": a " + (old->directory ? "folder" : "file") +
                               " in the old version, a " + (n.directory ? "folder" : "file") +
                               " in the new one; a patch cannot delete the old one");
        // Sizes 100 and 120 mean changed without reading; 100 and 100 go to the checksum. A folder
        // in both trees matches no branch and stays unchanged.
        if (!old)
            changed[i] = 1;
        else if (!n.directory && old->size != n.size)
            changed[i] = 1;
        else if (!n.directory)
            toCompare.push_back(i);
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::string failure;
    auto work = [&] {
        const CCrc32 crc;
        // The atomic step hands each index to one thread only; a number past the end stops the
        // loop.
        for (std::size_t k; (k = next++) < toCompare.size();) {
            const std::size_t i = toCompare[k];
            std::uint32_t a = 0, b = 0;
            if (!crc.FileChecksum(oldDir / after[i].rel, a) ||
                !crc.FileChecksum(newDir / after[i].rel, b)) {
                // exchange answers false only to the first thread that fails, so `failure` has a
                // single writer. It is read after the joins.
                if (!failed.exchange(true)) failure = after[i].rel + ": cannot be read";
                return;
            }
            changed[i] = a != b;
        }
    };
    std::vector<std::thread> pool;
    // This thread works too, so 8 cores start 7 more. An unknown core count is reported as 0 and
    // starts none.
    for (unsigned t = 1; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
        pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
    if (failed) throw PublishError(failure);

    for (std::size_t i = 0; i < after.size(); ++i) {
        const Node& n = after[i];
        if (changed[i]) {
            // Going through `after` in index order keeps the entries in path order, whichever
            // thread finished first. Folders add nothing to the bytes, as their size is stored as
            // 0.
            change.entries.push_back(n.rel);
            change.bytes += n.size;
        } else if (const Node* old = find(n.rel); old && old->mode != n.mode) {
            change.modeOnly.push_back(n.rel);
        }
    }
    for (const Node& n : before) {
        const auto it =
            std::lower_bound(after.begin(), after.end(), n.rel,
                             [](const Node& x, const std::string& r) { return x.rel < r; });
        // A folder that is gone is listed along with everything that was in it, one name each.
        if (it == after.end() || it->rel != n.rel) change.gone.push_back(n.rel);
    }
    return change;
}
