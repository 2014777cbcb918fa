#include <gtest/gtest.h>

#include "platform/atspi/AtspiBus.h"

#include <gio/gio.h>

#include <atomic>
#include <thread>

namespace quillory::atspi {
namespace {

using platform::AXError;

// An object of this process's own on the accessibility bus, served from the default main context as the
// toolkit's bridge serves Quillory's widgets; it counts the calls that reach it.
class OwnObject {
public:
    explicit OwnObject(GDBusConnection* connection) : connection_(connection) {
        info_ = g_dbus_node_info_new_for_xml(
            "<node><interface name='com.quillory.Probe'><method name='Name'><arg type='s' direction='out'/></method></interface></node>",
            nullptr);
        static const GDBusInterfaceVTable vtable{
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, GDBusMethodInvocation* invocation,
               gpointer self) {
                ++static_cast<OwnObject*>(self)->calls;
                g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", "own"));
            },
            nullptr, nullptr, {}};
        id_ = g_dbus_connection_register_object(connection, "/probe", info_->interfaces[0], &vtable, this, nullptr, nullptr);
    }
    ~OwnObject() {
        g_dbus_connection_unregister_object(connection_, id_);
        g_dbus_node_info_unref(info_);
    }
    BusCall read() const {
        return {{g_dbus_connection_get_unique_name(connection_), "/probe"}, "com.quillory.Probe", "Name", nullptr, "(s)"};
    }
    std::atomic<int> calls{0};

private:
    GDBusConnection* connection_;
    GDBusNodeInfo* info_ = nullptr;
    unsigned id_ = 0;
};

std::string nameIn(const Answer& answer) {
    const gchar* name = nullptr;
    g_variant_get(answer->get(), "(&s)", &name);
    return name;
}

TEST(AtspiBusDesktop, aReadOfThisProcessIsRefusedUnsentOnTheMainLoopAndAnsweredFromAnotherThread) {
    auto bus = AtspiBus::connect(250);
    ASSERT_TRUE(bus) << "no accessibility bus";
    OwnObject own(bus->connection());
    struct Run {
        AtspiBus* bus;
        OwnObject* own;
        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        std::optional<Answer> onLoop, fromWorker;
        std::vector<Answer> batch;
        std::thread worker;
    } run{bus.get(), &own};
    g_idle_add(
        [](gpointer data) {
            auto* r = static_cast<Run*>(data);
            // On the main loop, which would serve it: refused before anything is sent, alone and in a batch.
            r->onLoop = r->bus->call(r->own->read());
            r->batch = r->bus->callAll({r->own->read(), r->own->read(),
                                        BusCall{{"org.freedesktop.DBus", "/org/freedesktop/DBus"}, "org.freedesktop.DBus", "GetId", nullptr, "(s)"}});
            // From another thread while the loop runs, the same read is answered.
            r->worker = std::thread([r] {
                r->fromWorker = r->bus->call(r->own->read());
                g_main_context_invoke(nullptr, [](gpointer l) { g_main_loop_quit(static_cast<GMainLoop*>(l)); return G_SOURCE_REMOVE; },
                                      r->loop);
            });
            return G_SOURCE_REMOVE;
        },
        &run);
    g_main_loop_run(run.loop);
    run.worker.join();
    g_main_loop_unref(run.loop);

    ASSERT_TRUE(run.onLoop);
    EXPECT_EQ(run.onLoop->error(), AXError::cannotComplete);
    ASSERT_EQ(run.batch.size(), 3u);
    EXPECT_EQ(run.batch[0].error(), AXError::cannotComplete);
    EXPECT_EQ(run.batch[1].error(), AXError::cannotComplete);
    EXPECT_TRUE(run.batch[2]) << "another process's read in the same batch is still sent";
    ASSERT_TRUE(run.fromWorker && *run.fromWorker) << "the read from another thread was refused";
    EXPECT_EQ(nameIn(*run.fromWorker), "own");
    // Whatever had been sent from the loop has been served by now.
    for (int turn = 0; turn < 100 && g_main_context_iteration(nullptr, FALSE); ++turn) {
    }
    EXPECT_EQ(own.calls, 1) << "a read that could only time out was sent";
}

} // namespace
} // namespace quillory::atspi
