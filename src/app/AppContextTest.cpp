#include "app/AppContext.h"
#include "app/MacroListing.h"

#include "app/AppTesting.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

// The program assembled over a simulated desktop, as the executable assembles it over the real services.
struct AssembledProgram : ::testing::Test {
    sim::SimDesktop desk;
    testing::SimulatedServices simulated{desk};
    platform::Platform& services = simulated.services;
    std::vector<std::string> console;
    std::unique_ptr<AppContext> makeApp() {
        return std::make_unique<AppContext>(services, AppContext::Options{
                                                          .console = [this](std::string_view l) { console.emplace_back(l); }});
    }
};

TEST_F(AssembledProgram, macrosSurviveARestartAndTravelThroughAnExportFile) {
    auto app = makeApp();
    const auto firstLaunchCount = app->store().macros.get().size();
    app->store().addMacro(std::string("Say hello"));
    desk.loop().runUntilIdle();
    const auto exportPath = desk.files().knownFolder(platform::KnownFolder::documents) / "hello.quillory";
    ASSERT_TRUE(desk.files().createDirectories(exportPath.parent_path()));
    const auto& macros = app->store().macros.get();
    ASSERT_TRUE(app->importerExporter().writeExportFile(macros, exportPath));
    app.reset();

    auto restarted = makeApp();
    const auto& stored = restarted->store().macros.get();
    ASSERT_EQ(stored.size(), firstLaunchCount + 1);
    EXPECT_EQ(stored.back()->name.get(), "Say hello");

    auto bytes = desk.files().read(exportPath);
    ASSERT_TRUE(bytes);
    auto imported = restarted->importerExporter().importMacros(*bytes);
    ASSERT_TRUE(imported) << imported.error().description();
    ASSERT_EQ(imported->size(), firstLaunchCount + 1);
    EXPECT_NE(imported->back()->id(), stored.back()->id());
    const auto listing = macroListing(*imported);
    EXPECT_TRUE(listing.ends_with("Say hello (0 steps)\n")) << listing;
}

} // namespace
} // namespace quillory
