// Known folders on Linux, from the XDG base-directory variables and user-dirs.dirs.
#pragma once

#include "platform/environment.hpp"
#include "platform/known_folders.hpp"

namespace dw {

class XdgKnownFolders final : public KnownFolders {
public:
    explicit XdgKnownFolders(const Environment& env) : env_(env) {}
    std::optional<std::filesystem::path> find(KnownFolder which) const override;
    std::filesystem::path temp_dir() const override;

private:
    std::optional<std::filesystem::path> home() const;
    std::optional<std::filesystem::path> xdg_base(const char* var, const char* fallback) const;
    std::optional<std::filesystem::path> download_dir() const;
    const Environment& env_;
};

// The value of XDG_DOWNLOAD_DIR in the text of a user-dirs.dirs file, with "$HOME" expanded;
// nothing when the file does not set it to an absolute path. The known folder Downloads is
// this value, except that home or a folder above it means there is none.
std::optional<std::filesystem::path> parse_user_dirs_download(const std::string& text,
                                                              const std::filesystem::path& home);

}  // namespace dw
