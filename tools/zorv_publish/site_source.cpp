/*
 * Gives verify one way to read a site, whether it lies in a folder or behind an address.
 * SiteSource::Open picks the kind from the text it is given: FolderSource answers with paths
 * inside the site itself, while HttpSource fetches lists into memory and archives into its own
 * scratch folder. Both report a failed read as false with a reason, so a check can note it and
 * carry on with the next item.
 */
#include "site_source.h"

#include <atomic>
#include <fstream>
#include <iterator>

#include "download/archive_download.h"
#include "flow/patch_step.h"
#include "lists/list_fetch.h"
#include "publish_error.h"
#include "scratch_folder.h"
#include "site_layout.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUserAgent = "zorv-publish";

class FolderSource : public SiteSource {
public:
    explicit FolderSource(fs::path root) : site_{std::move(root)} {}

    bool List(const std::string& listPath, std::string& bytes, std::string& why) override {
        // `listPath` starts with a slash, as in "/Launcher/svl.evp". It has to go, because joining
        // an absolute path would replace the root instead of extending it.
        const fs::path path = site_.root / listPath.substr(1);
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) {
            why = "missing";
            return false;
        }
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            why = "cannot be read";
            return false;
        }
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return true;
    }

    bool Archive(const std::string& name, fs::path& local, std::string& why) override {
        // `local` is set even when the answer is false, so it means something only after true.
        local = site_.Archive(name);
        std::error_code ec;
        if (fs::is_regular_file(local, ec)) return true;
        why = "missing";
        return false;
    }

    std::string Where(const std::string& name) const override { return "Launcher/dat/" + name; }

private:
    SiteLayout site_;
};

class HttpSource : public SiteSource {
public:
    explicit HttpSource(std::string base) : base_(std::move(base)) {}

    bool List(const std::string& listPath, std::string& bytes, std::string& why) override {
        try {
            bytes = FetchList(base_ + listPath, kUserAgent);
            return true;
        } catch (const std::exception& e) {
            // The exception becomes a reason here, so one list that cannot be fetched does not end
            // the whole check.
            why = e.what();
            return false;
        }
    }

    bool Archive(const std::string& name, fs::path& local, std::string& why) override {
        const std::string url = PatchUrl(base_, name);
        const std::string localName = LocalArchiveName(url);
        if (localName.empty()) {
            why = "the name is no plain file name";
            return false;
        }
        // The counter keeps downloads apart even when the same archive is asked for twice:
        // "0-patch1.7z", then "1-patch1.7z".
        local = downloads_.path() / (std::to_string(counter_++) + "-" + localName);
        // Nothing changes this flag while the download runs.
        const std::atomic<int> never{0};
        try {
            DownloadToFile(url, local, kUserAgent, never, {});
            return true;
        } catch (const std::exception& e) {
            why = e.what();
            return false;
        }
    }

    std::string Where(const std::string& name) const override { return PatchUrl(base_, name); }

    std::optional<std::string> ServedFrom() const override { return base_; }

private:
    std::string base_;
    ScratchFolder downloads_;
    std::atomic<unsigned> counter_{0};
};

}  // namespace

std::unique_ptr<SiteSource> SiteSource::Open(const std::string& folderOrUrl) {
    if (folderOrUrl.rfind("http://", 0) == 0 || folderOrUrl.rfind("https://", 0) == 0) {
        std::string base = folderOrUrl;
        while (!base.empty() && base.back() == '/') base.pop_back();
        const std::string launcher = "/Launcher";
        if (base.size() > launcher.size() &&
            base.compare(base.size() - launcher.size(), launcher.size(), launcher) == 0)
            base.erase(base.size() - launcher.size());
        return std::make_unique<HttpSource>(base);
    }
    std::error_code ec;
    if (!fs::is_directory(folderOrUrl, ec))
        throw PublishError(folderOrUrl + ": no such folder (or give an http:// address)");
    return std::make_unique<FolderSource>(folderOrUrl);
}
