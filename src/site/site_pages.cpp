/*
 * Builds the addresses of the few site pages the page may open and registers the page's commands
 * for them, along with the default scan folder and the build's support address. open_site_page
 * checks the path against a fixed list before anything is opened, and takes its base address from
 * the environment when one is set there.
 */
#include "site/site_pages.hpp"

#include "fs/path_text.hpp"
#include "platform/known_folders.hpp"
#include "platform/link_opener.hpp"
#include "platform/services.hpp"

#ifndef DUSTWICK_SITE_URL
// The fallback used when the build does not define its own site address.
#define DUSTWICK_SITE_URL "https://example.com"
#endif
#ifndef DUSTWICK_SUPPORT_ADDRESS
#define DUSTWICK_SUPPORT_ADDRESS ""
#endif

namespace dw {

std::string_view built_in_site_url() { return DUSTWICK_SITE_URL; }

std::string_view built_in_support_address() { return DUSTWICK_SUPPORT_ADDRESS; }

Expected<std::string, std::string> site_page_address(std::string_view path, const Environment& env,
                                                     std::string_view built_in) {
    // Matching is exact and case-sensitive, so "/Help", "/help/" or "/help?x=1" are refused rather
    // than normalised. The loop runs to the end but stops changing `known` once a page matches.
    static constexpr std::string_view kPages[] = {"/help", "/privacy", "/terms", "/download"};
    bool known = false;
    for (auto p : kPages) known = known || p == path;
    if (!known) return fail(std::string("Unknown page."));
    // A variable that is set but empty counts as unset, so the built-in base is used.
    std::string base = env.non_empty("DUSTWICK_SITE_URL").value_or(std::string(built_in));
    // The base and the path are joined as they stand, with nothing added or removed between them.
    return base + std::string(path);
}

void register_site_commands(CommandBridge& bridge) {
    bridge.register_command("open_site_page", RunsOn::Worker, std::tuple{Arg<std::string>{"path"}},
                            [](CommandContext& ctx, std::string path) -> CommandReply {
                                // The path is checked before the link opener, so an unknown page
                                // gets "Unknown page." even in a window that cannot open links.
                                auto address = site_page_address(path, *ctx.services.environment, built_in_site_url());
                                if (!address) return fail(address.error());
                                if (!ctx.services.links)
                                    return fail(std::string("This window cannot open web pages."));
                                auto opened = ctx.services.links->open_url(*address);
                                // The opener's own error text reaches the page unchanged.
                                if (!opened) return fail(opened.error());
                                // A null reply on success; the page gets no address back.
                                return Json();
                            });

    bridge.register_command("default_scan_root", RunsOn::UiThread, std::tuple<>{},
                            [](CommandContext& ctx) -> CommandReply {
                                auto profile = ctx.services.folders->find(KnownFolder::Profile);
                                // With no profile folder known, the page gets an empty string
                                // rather than an error.
                                return Json(profile ? dw::fs::path_to_text(*profile) : std::string());
                            });

    // The page is built apart from the program, so it learns this build setting by asking.
    bridge.register_command("support_address", RunsOn::UiThread, std::tuple<>{},
                            [](CommandContext&) -> CommandReply {
                                return Json(std::string(built_in_support_address()));
                            });
}

}  // namespace dw
