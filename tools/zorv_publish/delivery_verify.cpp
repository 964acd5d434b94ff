/*
 * Checks a site's delivery data by following it from the site record to the lists and manifests it
 * names, and from each manifest to the objects and deltas of its files. Objects are decoded and
 * deltas applied in full, and the results are compared by hash. DeliveryReader hides whether the
 * bytes come from a folder, a server or the staged map. Problems are collected and the walk goes
 * on where it can, so one run reports as many as possible. The manifests are read once ahead of
 * the walk, because the reader must know which objects to keep before it fetches the first.
 */
#include "delivery_verify.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "delivery/hash_text.h"
#include "delivery/manifest.h"
#include "delivery/site_paths.h"
#include "delivery/site_record.h"
#include "delivery/zstd_frames.h"
#include "download/archive_download.h"
#include "download/archive_url.h"
#include "scratch_folder.h"
#include "signature/content_hash.h"
#include "signature/signature_check.h"

namespace fs = std::filesystem;

namespace {

// Reads files of "Launcher/" from a folder or over HTTP.
class DeliveryReader {
public:
    // `staged` is held by reference, so the map must outlive the reader. An http or https address
    // sets base_ and opens a scratch folder; anything else is taken as a folder and sets root_.
    DeliveryReader(const std::string& site, const std::map<std::string, std::string>& staged)
        : staged_(staged) {
        if (site.rfind("http://", 0) == 0 || site.rfind("https://", 0) == 0) {
            base_ = site;
            while (!base_.empty() && base_.back() == '/') base_.pop_back();
            // Read adds "/Launcher/" itself, so an address given with that ending is cut back to
            // what stands in front of it. Trailing slashes go first, or "/Launcher/" would not
            // match.
            const std::string launcher = "/Launcher";
            if (base_.size() > launcher.size() &&
                base_.compare(base_.size() - launcher.size(), launcher.size(), launcher) == 0)
                base_.erase(base_.size() - launcher.size());
            scratch_.emplace();
        } else {
            root_ = fs::path(site) / "Launcher";
        }
    }

    // Over HTTP, the files at `paths` are kept once fetched (in the scratch folder): the objects
    // that deltas are rebuilt from, read again for each delta.
    void Keep(std::set<std::string> paths) { keep_ = std::move(paths); }

    // Staged bytes win over what the site holds, so content can be checked before it is in place.
    // A missing file and a failed download both answer nullopt, and callers cannot tell them
    // apart.
    std::optional<std::string> Read(const std::string& path) {
        const auto staged = staged_.find(path);
        if (staged != staged_.end()) return staged->second;
        fs::path local = root_ / path;
        if (scratch_) {
            const auto kept = keep_.find(path);
            // Paths outside keep_ share the one file "fetched", which each download replaces. A
            // kept path is named by its position in the sorted set, the third being kept-2.
            // Changing keep_ after objects were fetched would make a number stand for another path
            // and return the wrong bytes, so Keep belongs before the first of them is read.
            local = scratch_->path() /
                    (kept == keep_.end()
                         ? std::string("fetched")
                         : "kept-" + std::to_string(std::distance(keep_.begin(), kept)));
            std::error_code ec;
            if (kept != keep_.end() && fs::is_regular_file(local, ec)) return ReadLocal(local);
            // The shared name may still hold the previous fetch; it is removed so that the
            // download starts with no file there.
            fs::remove(local, ec);
            const std::atomic<int> never{0};
            try {
                DownloadToFile(base_ + "/Launcher/" + EscapeUrlPath(path), local, "zorv-publish",
                               never, {});
            } catch (const std::exception&) {
                return std::nullopt;
            }
        }
        return ReadLocal(local);
    }

private:
    static std::optional<std::string> ReadLocal(const fs::path& local) {
        std::error_code ec;
        if (!fs::is_regular_file(local, ec)) return std::nullopt;
        std::ifstream in(local, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::set<std::string> keep_;
    // Belongs to the caller; the keys are paths below "Launcher/", as passed to Read.
    const std::map<std::string, std::string>& staged_;
    fs::path root_;
    std::string base_;
    // Set only for a site read over HTTP, and so also the test in Read for whether to download.
    std::optional<ScratchFolder> scratch_;
};

// Paths inside the reader start below "Launcher/"; problems name them from the site's root.
std::string Where(const std::string& path) {
    return "Launcher/" + path;
}

// Every frame of an object, checked against the pieces of `e`; answers the file's bytes.
std::optional<std::string> DecodeObject(const ManifestEntry& e, std::uint32_t pieceSize,
                                        const std::string& object, std::string& why) {
    // Compared before any decoding, so an object that was cut short or has grown is reported by
    // its size rather than as a broken frame.
    if (object.size() != e.ObjectSize()) {
        why = "holds " + std::to_string(object.size()) + " bytes, the manifest says " +
              std::to_string(e.ObjectSize());
        return std::nullopt;
    }
    std::string bytes;
    std::size_t at = 0;
    try {
        for (std::size_t i = 0; i < e.pieces.size(); ++i) {
            // Every piece has pieceSize bytes except the last, which has the rest: a file of 2500
            // bytes with pieces of 1000 gives 1000, 1000 and 500. The product is taken in 64 bits
            // so that it does not overflow for large files.
            const std::size_t length = static_cast<std::size_t>(
                std::min<std::uint64_t>(pieceSize, e.size - std::uint64_t{i} * pieceSize));
            // Frames lie end to end, and `at` moves on by the packed size of each. Should it run
            // past the end of the object, substr throws and the catch below turns that into the
            // reason.
            const std::string piece =
                DecodeFrame(std::string_view(object).substr(at, e.pieces[i].packed), length);
            if (HashContent(piece) != e.pieces[i].hash) {
                why = "piece " + std::to_string(i) + " does not match its hash";
                return std::nullopt;
            }
            bytes += piece;
            at += e.pieces[i].packed;
        }
    } catch (const std::exception& ex) {
        why = ex.what();
        return std::nullopt;
    }
    // Pieces can each match while the list of them is wrong, for instance with two swapped in the
    // manifest; only the hash of the whole file shows that.
    if (HashContent(bytes) != e.hash) {
        why = "does not decode to the file's hash";
        return std::nullopt;
    }
    return bytes;
}

// The bytes of any earlier file with hash `from`, decoded from its own object.
std::optional<std::string> DecodeAny(DeliveryReader& reader, const ContentHash& from) {
    // Only a hash is known here, with no entry to give piece sizes, so the frames are decoded as
    // one stream and checked by the hash of the whole. A missing, damaged or mismatched object
    // answers nullopt without a problem being reported.
    const auto object = reader.Read(ObjectPath(from));
    if (!object) return std::nullopt;
    std::string bytes;
    try {
        FrameStreamDecoder decoder([&](const char* d, std::size_t n) { bytes.append(d, n); });
        decoder.Feed(object->data(), object->size());
        if (!decoder.AtFrameEnd()) return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (HashContent(bytes) != from) return std::nullopt;
    return bytes;
}

// Checks the objects and deltas of one manifest. `held` names those found sound earlier in the
// run: a file that several versions share (most of them) is read, or fetched, once.
void CheckManifest(DeliveryReader& reader, const std::string& path, const std::string& text,
                   std::vector<SiteProblem>& problems, std::set<std::string>& held) {
    Manifest manifest;
    std::string why;
    // A manifest that does not parse gives one problem, and none of its files are looked at.
    if (!ParseManifest(text, manifest, why)) {
        problems.push_back({Where(path), why});
        return;
    }
    for (const ManifestEntry& e : manifest.entries) {
        // Folders and empty files are passed over: no object is looked up for them.
        if (e.folder || e.size == 0) continue;
        const std::string objectPath = ObjectPath(e.hash);
        std::vector<const ManifestDelta*> deltas;
        for (const ManifestDelta& d : e.deltas)
            if (!held.count(DeltaPath(d.from, e.hash))) deltas.push_back(&d);
        // Only sound objects enter `held`, so one that is missing is read again and reported again
        // for each manifest that names it. Its deltas are skipped each time, as they are judged
        // only once the object itself has proved good.
        if (!held.count(objectPath)) {
            const auto object = reader.Read(objectPath);
            if (!object) {
                problems.push_back({Where(objectPath), "missing (" + e.path + ")"});
                continue;
            }
            if (!DecodeObject(e, manifest.pieceSize, *object, why)) {
                problems.push_back({Where(objectPath), why + " (" + e.path + ")"});
                continue;
            }
            held.insert(objectPath);
        }
        for (const ManifestDelta* pending : deltas) {
            const ManifestDelta& d = *pending;
            const std::string deltaPath = DeltaPath(d.from, e.hash);
            const auto delta = reader.Read(deltaPath);
            // The size is compared before the reference is read and decoded, which spares that
            // work for a delta already known to be wrong.
            if (!delta || delta->size() != d.size) {
                problems.push_back(
                    {Where(deltaPath), (delta ? "not the size the manifest says" : "missing") +
                                           std::string(" (") + e.path + ")"});
                continue;
            }
            // Decoded afresh for each delta, so the old file's bytes are in memory only while they
            // are needed; over HTTP the packed object comes from the kept copy after its first
            // fetch.
            const auto reference = DecodeAny(reader, d.from);
            if (!reference) continue;  // the earlier file is not on the site: nothing to rebuild
            std::string rebuilt;
            try {
                FrameStreamDecoder decoder(
                    [&](const char* b, std::size_t n) { rebuilt.append(b, n); }, *reference);
                decoder.Feed(delta->data(), delta->size());
                // Thrown into the catch just below, so a delta that ends in mid-frame is reported
                // in the same way as one that fails to decode.
                if (!decoder.AtFrameEnd()) throw std::runtime_error("cut short");
            } catch (const std::exception& ex) {
                problems.push_back({Where(deltaPath), ex.what() + (" (" + e.path + ")")});
                continue;
            }
            // The object decoded to the file's hash: a delta that rebuilds that hash holds.
            if (rebuilt.size() != e.size || HashContent(rebuilt) != e.hash)
                problems.push_back({Where(deltaPath), "does not rebuild " + e.path});
            else
                held.insert(deltaPath);
        }
    }
}

}  // namespace

// The three lists are read through `source`, everything else through a DeliveryReader on `site`,
// so both must stand for the same site. An empty result also covers a site without a record.
std::vector<SiteProblem> VerifyDelivery(const std::string& site, SiteSource& source,
                                        const PublisherKeys& keys, bool newestOnly,
                                        const std::map<std::string, std::string>& staged) {
    std::vector<SiteProblem> problems;
    DeliveryReader reader(site, staged);
    // Does nothing without keys. The path goes into the check along with the content's hash, and a
    // signature that cannot be read is passed on as nullopt for VerifySignature to judge.
    auto checkSignature = [&](const std::string& path, const std::string& bytes) {
        if (keys.empty()) return;
        const SignatureStatus status =
            VerifySignature(keys, path, HashContent(bytes), reader.Read(path + ".sig"));
        if (status != SignatureStatus::Good)
            problems.push_back({Where(path) + ".sig", SignatureReason(status)});
    };
    const auto recordText = reader.Read(kSiteRecordPath);
    if (!recordText) return problems;  // no delivery data
    SiteRecord record;
    std::string why;
    if (!ParseSiteRecord(*recordText, record, why)) {
        problems.push_back({Where(kSiteRecordPath), why});
        return problems;
    }
    checkSignature(kSiteRecordPath, *recordText);
    const std::pair<const char*, const ContentHash*> lists[] = {{"svl.evp", &record.serverList},
                                                                {"ipl.evp", &record.fileCheckList},
                                                                {"vsl.evp", &record.versionList}};
    for (const auto& [name, hash] : lists) {
        std::string bytes;
        // A list that cannot be read is passed over here without a problem; only one that was read
        // is compared with the record.
        if (!source.List(std::string("/Launcher/") + name, bytes, why)) continue;
        if (HashContent(bytes) != *hash)
            problems.push_back({Where(kSiteRecordPath),
                                std::string(name) + " is not the list the record names (changed "
                                                    "after the record was written?)"});
    }
    // Version 0 stands for a record without a manifest; its lists have been compared and there is
    // nothing further to follow.
    if (record.manifestVersion == 0) return problems;
    // The manifests first: the objects their deltas are rebuilt from are kept once fetched.
    const int first = newestOnly ? record.manifestVersion : 1;
    std::vector<std::optional<std::string>> texts;
    std::set<std::string> references;
    for (int v = first; v <= record.manifestVersion; ++v) {
        // A manifest that cannot be read still takes its place as nullopt, because the second loop
        // finds version v at index v - first.
        texts.push_back(reader.Read(ManifestPath(v)));
        Manifest manifest;
        // A parse failure is ignored in this pass; CheckManifest parses the same text again and
        // reports it.
        if (texts.back() && ParseManifest(*texts.back(), manifest, why))
            for (const ManifestEntry& e : manifest.entries)
                for (const ManifestDelta& d : e.deltas) references.insert(ObjectPath(d.from));
    }
    reader.Keep(std::move(references));
    std::set<std::string> held;
    for (int v = first; v <= record.manifestVersion; ++v) {
        const std::string path = ManifestPath(v);
        const std::optional<std::string>& text = texts[static_cast<std::size_t>(v - first)];
        if (!text) {
            // Only the newest manifest has to be there; a gap among the earlier ones is passed
            // over.
            if (v == record.manifestVersion) problems.push_back({Where(path), "missing"});
            continue;
        }
        // The record holds the hash of the newest manifest alone, so earlier ones have nothing to
        // be compared with here.
        if (v == record.manifestVersion && HashContent(*text) != record.manifest)
            problems.push_back({Where(path), "is not the manifest the site record names"});
        checkSignature(path, *text);
        CheckManifest(reader, path, *text, problems, held);
        // Players fetch the newest manifest in its compressed form first: it must be the same.
        if (v == record.manifestVersion)
            if (const auto frame = reader.Read(CompressedManifestPath(v))) {
                std::string decoded;
                try {
                    // Decoding is bounded by kMaxManifestBytes, so a small frame cannot unpack
                    // without limit. A frame that fails leaves `decoded` empty, and the comparison
                    // below then reports it.
                    decoded = DecodeBoundedFrame(*frame, kMaxManifestBytes);
                } catch (const ExtractError&) {
                }
                if (decoded != *text)
                    problems.push_back({Where(CompressedManifestPath(v)),
                                        "does not decode to the manifest beside it"});
            }
    }
    return problems;
}
