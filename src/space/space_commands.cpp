/*
 * Keeps one Space Map per back end in the app state and serves it to the page. scan_space builds a
 * new map and gives it a fresh generation. space_children and open_map_folder work only on the map
 * on show: space_children also checks the generation the page sends, so a request made against an
 * older map is refused as out of date. subtract_cleaned prunes paths that cleaning removed from
 * the disk out of the held tree. Every read or change of a shared map's tree holds its mutex, and
 * gather_marks runs before that lock is taken.
 */
#include "space/space_commands.hpp"

#include <atomic>
#include <memory>
#include <optional>

#include "fs/path_query.hpp"
#include "fs/path_text.hpp"
#include "host/app_state.hpp"
#include "platform/process_launcher.hpp"
#include "platform/services.hpp"
#include "scan/progress_pacer.hpp"
#include "scan/scan_root.hpp"
#include "space/held_map.hpp"
#include "space/space_json.hpp"
#include "space/space_marks.hpp"

namespace dw {
namespace {

using space::HeldMap;
using space::NodeId;
using space::NodeType;
using space::SpaceTree;

constexpr const char* kOutOfDate = "This map is out of date. Scan again.";
constexpr const char* kNotInMap = "This folder is not in the map on show.";
constexpr const char* kFolderGone = "This folder is no longer on the disk.";

// Shared by every scan in the process, so it is atomic. It starts at 0 and is incremented before
// use, so the first map is generation 1.
std::atomic<std::uint64_t> last_generation{0};

// Whether `node` at `path` is still on the disk, and if so and it is a folder, whether each
// of its entries still is.
void subtract_gone(SpaceTree& tree, NodeId node, const std::filesystem::path& path) {
    // When the attributes can no longer be read, the node is removed along with everything below
    // it, and its children are not visited.
    if (!fs::read_attributes(path)) {
        tree.remove(node);
        return;
    }
    if (tree.type(node) != NodeType::Folder) return;
    for (NodeId child : tree.children(node)) {
        // Skips entries already taken out of the tree, which are not walked again.
        if (tree.removed(child)) continue;
        subtract_gone(tree, child, path / tree.native_name(child));
    }
}

// Where `path` goes on below `root`, compared component by component: the page built the path
// from the map's own texts, and "\\?\" roots are better left as they are than made lexically
// normal. Nothing when the path is not at or below the root.
std::optional<std::filesystem::path::const_iterator> components_below(const std::filesystem::path& root,
                                                                     const std::filesystem::path& path) {
    // With a root of C:\data and a path of C:\data\a\b, the result points at "a". When the path
    // equals the root, the result is the path's end, and a different drive or a shorter path gives
    // nothing.
    auto at = path.begin();
    for (const auto& part : root) {
        if (part.empty()) continue;  // after a trailing separator
        // Components are compared as stored, with no case folding, so the path must spell the root
        // exactly as the map does.
        if (at == path.end() || *at != part) return std::nullopt;
        ++at;
    }
    return at;
}

}  // namespace

void subtract_cleaned(AppState& state, const std::vector<std::filesystem::path>& paths) {
    // The shared pointer keeps this map alive while it is used, even if a new scan replaces it
    // meanwhile.
    const std::shared_ptr<HeldMap> map = state.space_map.get();
    if (!map) return;
    std::lock_guard lock(map->mutex);
    SpaceTree& tree = map->scan.tree;
    for (const auto& path : paths) {
        auto below = components_below(map->root, path);
        // Paths outside the map on show are skipped without error.
        if (!below) continue;
        auto at = *below;
        NodeId node = tree.root();
        bool found = true;
        for (; at != path.end(); ++at) {
            // Empty components from doubled or trailing separators, and "." components, do not
            // move down the tree.
            if (at->empty() || *at == ".") continue;
            // The name is put into the form the tree keeps before it is looked up.
            auto child = tree.child_named(node, SpaceTree::stored_name(at->native()));
            if (!child) {
                found = false;
                break;
            }
            node = *child;
        }
        // A path the map does not hold is left alone, and the root is never removed. The found
        // node is checked against the disk, so a path that cleaning did not actually remove stays
        // in the map.
        if (found && node != tree.root()) subtract_gone(tree, node, path);
    }
}

void register_space_commands(CommandBridge& bridge) {
    bridge.register_command(
        "scan_space", RunsOn::Worker, std::tuple{Arg<std::string>{"root"}, OptionalArg<std::uint64_t>{"nodeBudget"}},
        [](CommandContext& ctx, std::string root_text, std::optional<std::uint64_t> budget) -> CommandReply {
            // The root is checked before the blocking job starts, so a bad root fails at once.
            auto root = scan::validate_scan_root(root_text);
            if (!root) return fail(root.error());
            // The budget is clamped once here, and the context is copied into the job.
            return CommandReply::blocking([ctx, root = *root, budget = space::clamp_node_budget(budget)]() -> CommandOutcome {
                ProgressPacer pacer;
                space::SpaceScanOptions options;
                options.threads = space::default_walkers();
                options.progress = [&](std::uint64_t files, fs::NativeView current) {
                    // The pacer limits progress events to its own rate, so most files send
                    // nothing.
                    if (pacer.ready())
                        ctx.emit_event("space-progress",
                                       Json{{"scannedFiles", files},
                                            {"currentPath", fs::path_to_text(std::filesystem::path(fs::NativeString(current)))}});
                };
                auto scan = space::scan_space_tree(root, ctx.stop_flag(), options);
                // A scan that failed or was stopped returns before the held map is touched, so the
                // earlier map stays on show.
                if (!scan) return fail(scan.error().text());
                // The earlier map goes first, so the two are never held at once.
                ctx.state.space_map.set(nullptr);
                // The new map takes the next generation, which the report gives the page for its
                // later space_children calls.
                auto map = std::make_shared<HeldMap>(++last_generation, root, std::move(*scan));
                ctx.state.space_map.set(map);
                ctx.state.space_map_root.set(root);
                const space::MarkRules marks = space::gather_marks(ctx.state, ctx.services, root);
                // The map is already shared through the app state, so the report is built under
                // its lock.
                std::lock_guard lock(map->mutex);
                return space::space_report_json(*map, budget, marks);
            });
        });

    bridge.register_command(
        "space_children", RunsOn::Worker,
        std::tuple{Arg<std::uint64_t>{"map"}, Arg<std::uint64_t>{"folder"}, OptionalArg<std::uint64_t>{"nodeBudget"}},
        [](CommandContext& ctx, std::uint64_t generation, std::uint64_t folder,
           std::optional<std::uint64_t> budget) -> CommandReply {
            const std::shared_ptr<HeldMap> map = ctx.state.space_map.get();
            // No map, or a generation other than the one on show, both give the same out-of-date
            // error.
            if (!map || map->generation != generation) return fail(std::string(kOutOfDate));
            const space::MarkRules marks = space::gather_marks(ctx.state, ctx.services, map->root);
            std::lock_guard lock(map->mutex);
            const SpaceTree& tree = map->scan.tree;
            // The id must be in range, still live after subtractions, and a folder. Any other id
            // gets the out-of-date error too, since it comes from a tree the page can no longer
            // trust.
            if (folder >= tree.slots() || !tree.live(static_cast<NodeId>(folder)) ||
                tree.type(static_cast<NodeId>(folder)) != NodeType::Folder)
                return fail(std::string(kOutOfDate));
            const auto id = static_cast<NodeId>(folder);
            const std::filesystem::path path = tree.path_of(id, map->root);
            const space::TreeCut cut = space::cut_tree(tree, id, space::clamp_node_budget(budget));
            // The root is named by root_name, because a root such as a drive has an empty
            // filename().
            const std::string name = id == tree.root() ? space::root_name(map->root) : fs::path_to_text(path.filename());
            return Json{{"path", fs::path_to_text(path)},
                        {"tree", space::folder_node_json(tree, cut, id, path.native(), name, marks)}};
        });

    // Only folders of the map on show: the page must not be able to start a program through it.
    bridge.register_command(
        "open_map_folder", RunsOn::Worker, std::tuple{Arg<std::string>{"path"}},
        [](CommandContext& ctx, std::string path_text) -> CommandReply {
            const std::shared_ptr<HeldMap> map = ctx.state.space_map.get();
            if (!map) return fail(std::string(kOutOfDate));
            const std::filesystem::path path = fs::path_from_text(path_text);
            // Only a lexical check against the root; whether the folder still exists is checked
            // next.
            if (!components_below(map->root, path)) return fail(std::string(kNotInMap));
            if (!fs::is_existing_directory(path)) return fail(std::string(kFolderGone));
            // The launcher may be absent from the services, and then the command refuses rather
            // than fails later.
            if (!ctx.services.launcher)
                return fail(std::string("Showing folders is not available in this version of Dustwick."));
            auto opened = ctx.services.launcher->open_folder(path);
            if (!opened) return fail(opened.error());
            return Json(nullptr);
        });

    bridge.register_command("close_space_map", RunsOn::UiThread, std::tuple<>{}, [](CommandContext& ctx) -> CommandReply {
        // Drops the app state's reference; a command still holding the map keeps it until it
        // finishes.
        ctx.state.space_map.set(nullptr);
        return Json(nullptr);
    });
}

}  // namespace dw
