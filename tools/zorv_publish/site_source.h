// Where verify reads a site from: a folder, or the update server's address (over HTTP, as the
// launcher reads it).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class SiteSource {
public:
    virtual ~SiteSource() = default;

    // A folder, or an address starting with http:// or https:// (the base in front of
    // /Launcher/...). Throws PublishError for a folder that does not exist.
    static std::unique_ptr<SiteSource> Open(const std::string& folderOrUrl);

    // The bytes of a list ("/Launcher/svl.evp" ...) as the launcher receives them. Answers false,
    // with the reason, when there is none.
    virtual bool List(const std::string& listPath, std::string& bytes, std::string& why) = 0;

    // A local copy of archive `name` (the site's own file for a folder, downloaded for an
    // address). Answers false, with the reason, when the launcher could not fetch it.
    virtual bool Archive(const std::string& name, std::filesystem::path& local,
                         std::string& why) = 0;

    // Answers where archive `name` is, for messages: "Launcher/dat/<name>" or its URL.
    virtual std::string Where(const std::string& name) const = 0;

    // The address in front of /Launcher/... for a site read over HTTP; nothing for a folder.
    virtual std::optional<std::string> ServedFrom() const { return std::nullopt; }
};
