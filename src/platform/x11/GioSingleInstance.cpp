#include "platform/x11/GioSingleInstance.h"

#include <gio/gio.h>

namespace quillory::x11 {

GioSingleInstance::GioSingleInstance(std::string applicationId) : applicationId_(std::move(applicationId)) {}

GioSingleInstance::~GioSingleInstance() {
    if (application_) {
        g_signal_handlers_disconnect_by_data(application_, this);
        g_object_unref(application_);
    }
}

platform::SingleInstance::Role GioSingleInstance::claim(std::span<const std::string> arguments) {
    if (!g_application_id_is_valid(applicationId_.c_str())) {
        failure_ = "the program's identity " + applicationId_ + " is no valid application id";
        return Role::primary;
    }
    application_ = g_application_new(applicationId_.c_str(), G_APPLICATION_HANDLES_OPEN);
    g_signal_connect(application_, "activate", G_CALLBACK(&GioSingleInstance::activated), this);
    g_signal_connect(application_, "open", G_CALLBACK(&GioSingleInstance::opened), this);
    GError* error = nullptr;
    if (!g_application_register(application_, nullptr, &error)) {
        failure_ = error ? error->message : "the session bus refused the program's name";
        if (error) g_error_free(error);
        return Role::primary;
    }
    if (!g_application_get_is_remote(application_)) return Role::primary;

    if (arguments.empty()) {
        g_application_activate(application_);
    } else {
        std::vector<GFile*> files;
        for (const auto& argument : arguments) files.push_back(g_file_new_for_commandline_arg(argument.c_str()));
        g_application_open(application_, files.data(), static_cast<gint>(files.size()), "");
        for (auto* file : files) g_object_unref(file);
    }
    // The calls to the running instance are sent without waiting for a reply; they must leave before this ends.
    if (auto* connection = g_application_get_dbus_connection(application_))
        g_dbus_connection_flush_sync(connection, nullptr, nullptr);
    return Role::handedOver;
}

Subscription GioSingleInstance::onReopen(std::function<void()> fn) {
    const auto id = next_++;
    observers_->reopen.emplace(id, std::move(fn));
    return Subscription([weak = std::weak_ptr(observers_), id] {
        if (auto observers = weak.lock()) observers->reopen.erase(id);
    });
}

Subscription GioSingleInstance::onOpen(std::function<void(std::vector<std::string>)> fn) {
    const auto id = next_++;
    observers_->open.emplace(id, std::move(fn));
    return Subscription([weak = std::weak_ptr(observers_), id] {
        if (auto observers = weak.lock()) observers->open.erase(id);
    });
}

void GioSingleInstance::activated(GApplication*, void* self) {
    // A copy: an observer may unsubscribe while the others run.
    const auto observers = static_cast<GioSingleInstance*>(self)->observers_->reopen;
    for (const auto& [id, fn] : observers) fn();
}

void GioSingleInstance::opened(GApplication*, void* files, int count, const char*, void* self) {
    std::vector<std::string> uris;
    auto** list = static_cast<GFile**>(files);
    for (int i = 0; i < count; ++i) {
        char* uri = g_file_get_uri(list[i]);
        if (uri) uris.emplace_back(uri);
        g_free(uri);
    }
    const auto observers = static_cast<GioSingleInstance*>(self)->observers_->open;
    for (const auto& [id, fn] : observers) fn(uris);
}

} // namespace quillory::x11
