#include "shell/gtk/tray_icon.hpp"

#include <libayatana-appindicator/app-indicator-enum-types.h>
#include <libayatana-appindicator/app-indicator.h>

namespace dw {
namespace {

constexpr const char* kEntryIdKey = "dustwick-tray-entry";

// The indicator's fallback is a GtkStatusIcon, deprecated in GTK 3 but the library's choice.
bool in_a_tray(GtkStatusIcon* icon) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    return gtk_status_icon_is_embedded(icon);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

// What the tray hosts have said about the icon: a status-notifier host took it (the
// indicator's "connection-changed"), or the system-tray icon the indicator falls back to
// without one was embedded in a tray ("embedded" of that icon).
class Presence {
public:
    explicit Presence(TrayIcon::ShownChanged changed) : changed_(std::move(changed)) {}
    ~Presence() { forget_fallback(); }
    Presence(const Presence&) = delete;
    Presence& operator=(const Presence&) = delete;

    bool shown() const { return host_connected_ || fallback_embedded_; }
    bool host_connected() const { return host_connected_; }

    void set_host_connected(bool connected) {
        update([&] { host_connected_ = connected; });
    }

    void watch_fallback(GtkStatusIcon* icon) {
        forget_fallback();
        fallback_ = icon;
        embedded_handler_ = g_signal_connect(icon, "notify::embedded", G_CALLBACK(on_embedded), this);
        update([&] { fallback_embedded_ = in_a_tray(icon); });
    }

    void forget_fallback() {
        if (!fallback_) return;
        g_signal_handler_disconnect(fallback_, embedded_handler_);
        fallback_ = nullptr;
        embedded_handler_ = 0;
        update([&] { fallback_embedded_ = false; });
    }

    void silence() { changed_ = nullptr; }

private:
    static void on_embedded(GObject* icon, GParamSpec*, gpointer self) {
        auto* presence = static_cast<Presence*>(self);
        presence->update([&] { presence->fallback_embedded_ = in_a_tray(GTK_STATUS_ICON(icon)); });
    }

    template <typename Change>
    void update(Change change) {
        bool before = shown();
        change();
        if (shown() != before && changed_) changed_(shown());
    }

    TrayIcon::ShownChanged changed_;
    bool host_connected_ = false;
    bool fallback_embedded_ = false;
    GtkStatusIcon* fallback_ = nullptr;
    gulong embedded_handler_ = 0;
};

// The indicator with its fallback icon made visible to the program: the library keeps that
// icon to itself, and only a subclass sees it made and dropped.
struct DwTrayIndicator {
    AppIndicator parent_instance;
    Presence* presence;
};
struct DwTrayIndicatorClass {
    AppIndicatorClass parent_class;
};

G_DEFINE_TYPE(DwTrayIndicator, dw_tray_indicator, APP_INDICATOR_TYPE)

GtkStatusIcon* dw_tray_indicator_fallback(AppIndicator* indicator) {
    GtkStatusIcon* icon = APP_INDICATOR_CLASS(dw_tray_indicator_parent_class)->fallback(indicator);
    auto* self = reinterpret_cast<DwTrayIndicator*>(indicator);
    if (icon && self->presence) self->presence->watch_fallback(icon);
    return icon;
}

void dw_tray_indicator_unfallback(AppIndicator* indicator, GtkStatusIcon* icon) {
    auto* self = reinterpret_cast<DwTrayIndicator*>(indicator);
    if (self->presence) self->presence->forget_fallback();
    APP_INDICATOR_CLASS(dw_tray_indicator_parent_class)->unfallback(indicator, icon);
}

void dw_tray_indicator_class_init(DwTrayIndicatorClass* klass) {
    AppIndicatorClass* indicator_class = APP_INDICATOR_CLASS(klass);
    indicator_class->fallback = dw_tray_indicator_fallback;
    indicator_class->unfallback = dw_tray_indicator_unfallback;
}

void dw_tray_indicator_init(DwTrayIndicator* self) { self->presence = nullptr; }

void on_connection_changed(AppIndicator*, gboolean connected, gpointer presence) {
    static_cast<Presence*>(presence)->set_host_connected(connected);
}

const char* category_nick(AppIndicatorCategory category) {
    auto* enums = static_cast<GEnumClass*>(g_type_class_ref(APP_INDICATOR_TYPE_INDICATOR_CATEGORY));
    GEnumValue* value = g_enum_get_value(enums, category);
    const char* nick = value ? value->value_nick : nullptr;
    g_type_class_unref(enums);
    return nick;
}

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
// How long a registration with a present host may take before the icon is built anew, and
// how many times it is.
constexpr guint kRegistrationWaitMs = 1500;
constexpr int kRebuilds = 3;

}  // namespace

// The indicator library sometimes never registers with a host that is there: it can look for
// the host before it has its own bus connection, and then never looks again. The program
// watches the host's name itself and builds the icon anew when the host stays silent.
struct TrayIcon::Parts {
    Parts(TrayIcon* owner, std::optional<std::filesystem::path> icon_file, ShownChanged shown_changed)
        : owner(owner), icon_file(std::move(icon_file)), presence(std::move(shown_changed)) {}
    ~Parts() {
        presence.silence();  // going away is not the host leaving: nobody is told
        if (host_watch) g_bus_unwatch_name(host_watch);
        if (registration_timer) g_source_remove(registration_timer);
        drop();
    }

    Expected<void, std::string> build();
    void drop();
    void expect_registration();
    static void on_host_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self);
    static void on_host_vanished(GDBusConnection*, const gchar*, gpointer self);
    static gboolean on_registration_due(gpointer self);

    TrayIcon* owner;
    std::optional<std::filesystem::path> icon_file;
    GtkWidget* menu = nullptr;
    AppIndicator* indicator = nullptr;
    gulong connection_handler = 0;
    Presence presence;
    guint host_watch = 0;
    bool host_present = false;
    guint registration_timer = 0;
    int rebuilds_left = kRebuilds;
};

Expected<void, std::string> TrayIcon::Parts::build() {
    GtkWidget* new_menu = gtk_menu_new();
    if (!new_menu) return fail(std::string("could not create the tray menu"));
    menu = g_object_ref_sink(new_menu);
    for (const TrayEntry& entry : kTrayEntries) {
        // Plain labels: no entry has a keyboard shortcut.
        GtkWidget* item = entry.id.empty() ? gtk_separator_menu_item_new()
                                           : gtk_menu_item_new_with_label(std::string(entry.text).c_str());
        if (!item) return fail("could not create the tray menu item " + std::string(entry.id));
        if (!entry.id.empty()) {
            g_object_set_data_full(G_OBJECT(item), kEntryIdKey, g_strdup(std::string(entry.id).c_str()), g_free);
            g_signal_connect(item, "activate", G_CALLBACK(on_activate), owner);
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    gtk_widget_show_all(menu);

    // The icon is named by its file: the host looks the name up in the file's folder. The
    // indicator meets its host only once the event loop runs, so the presence is wired first.
    std::string folder = icon_file ? icon_file->parent_path().string() : std::string();
    std::string name = icon_file ? icon_file->stem().string() : std::string();
    gpointer object = g_object_new(dw_tray_indicator_get_type(), "id", "main", "category",
                                   category_nick(APP_INDICATOR_CATEGORY_APPLICATION_STATUS), "icon-name", name.c_str(),
                                   icon_file ? "icon-theme-path" : nullptr, folder.c_str(), nullptr);
    if (!object) return fail(std::string("could not create the tray icon"));
    indicator = APP_INDICATOR(object);
    reinterpret_cast<DwTrayIndicator*>(indicator)->presence = &presence;
    connection_handler =
        g_signal_connect(indicator, APP_INDICATOR_SIGNAL_CONNECTION_CHANGED, G_CALLBACK(on_connection_changed), &presence);
    app_indicator_set_title(indicator, "Dustwick");  // what hosts show as the icon's tooltip
    if (icon_file) app_indicator_set_icon_full(indicator, name.c_str(), "Dustwick");
    // Indicator hosts open the menu on a click of either button: the icon has no other action.
    app_indicator_set_menu(indicator, GTK_MENU(menu));
    app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
    return {};
}

void TrayIcon::Parts::drop() {
    if (indicator) {
        g_signal_handler_disconnect(indicator, connection_handler);
        reinterpret_cast<DwTrayIndicator*>(indicator)->presence = nullptr;
        presence.forget_fallback();
        app_indicator_set_status(indicator, APP_INDICATOR_STATUS_PASSIVE);
        // The library's pending calls may keep the object alive: it must leave the bus now,
        // or a new icon could not take its place.
        g_object_run_dispose(G_OBJECT(indicator));
        g_object_unref(indicator);
        indicator = nullptr;
    }
    if (menu) {
        gtk_widget_destroy(menu);
        g_object_unref(menu);
        menu = nullptr;
    }
}

void TrayIcon::Parts::expect_registration() {
    if (registration_timer == 0) registration_timer = g_timeout_add(kRegistrationWaitMs, on_registration_due, this);
}

void TrayIcon::Parts::on_host_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
    auto* parts = static_cast<Parts*>(self);
    parts->host_present = true;
    parts->expect_registration();
}

void TrayIcon::Parts::on_host_vanished(GDBusConnection*, const gchar*, gpointer self) {
    static_cast<Parts*>(self)->host_present = false;
}

gboolean TrayIcon::Parts::on_registration_due(gpointer self) {
    auto* parts = static_cast<Parts*>(self);
    parts->registration_timer = 0;
    if (!parts->host_present || parts->presence.host_connected() || parts->rebuilds_left == 0) return G_SOURCE_REMOVE;
    --parts->rebuilds_left;
    parts->drop();
    if (parts->build()) parts->expect_registration();
    return G_SOURCE_REMOVE;
}

TrayIcon::TrayIcon(Handler handler, ShownChanged shown_changed, std::optional<std::filesystem::path> icon_file)
    : handler_(std::move(handler)),
      parts_(std::make_unique<Parts>(this, std::move(icon_file), std::move(shown_changed))) {}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::shown() const { return parts_->presence.shown(); }

Expected<std::unique_ptr<TrayIcon>, std::string> TrayIcon::create(const std::optional<std::filesystem::path>& icon_file,
                                                                  Handler handler, ShownChanged shown_changed) {
    std::unique_ptr<TrayIcon> tray(new TrayIcon(std::move(handler), std::move(shown_changed), icon_file));
    if (auto built = tray->parts_->build(); !built) return fail(std::move(built).error());
    tray->parts_->host_watch =
        g_bus_watch_name(G_BUS_TYPE_SESSION, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE, Parts::on_host_appeared,
                         Parts::on_host_vanished, tray->parts_.get(), nullptr);
    return tray;
}

void TrayIcon::on_activate(void* item, void* self) {
    const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kEntryIdKey));
    auto* tray = static_cast<TrayIcon*>(self);
    if (id && tray->handler_) tray->handler_(id);
}

}  // namespace dw
