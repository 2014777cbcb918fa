#include "store/GalleryMacroInstaller.h"

#include "platform/posix/BeastHttpClient.h"
#include "platform/posix/testing/LoopbackServerTesting.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/testing/TemporaryFolderTesting.h"
#include "platform/sim/SimBundle.h"
#include "platform/sim/SimHttpClient.h"
#include "store/MacroImporterExporter.h"
#include "store/testing/StoreTesting.h"
#include "model/testing/MacroSaverTesting.h"

#include <boost/url/parse.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillory {
namespace {

using testing::StoreHarness;

using quillory::testing::CountingSaver;

platform::Url url(std::string_view text) { return platform::Url(*boost::urls::parse_uri_reference(text)); }

// The importer, the command bus's one listener and a sealed export of one macro, around any file system.
struct GalleryParts {
    explicit GalleryParts(StoreHarness& harness, platform::FileSystem& files)
        : h(harness), porter({files, h.sealed, h.log, h.registry, context, h.settings, {}}) {
        received = h.commands.subscribe([this](const KeyboardShortcutAction& action) { commands.push_back(action); });
        const platform::Path exported = "/sim/home/user/Documents/gallery.quillory";
        MacroImporterExporter simPorter({h.files, h.sealed, h.log, h.registry, context, h.settings, {}});
        EXPECT_TRUE(simPorter.writeExportFile({Macro::make(context, "From the gallery", {}, 1)}, exported));
        auto bytes = h.files.read(exported);
        sealedExport.assign(bytes->begin(), bytes->end());
    }

    std::vector<std::string> importedNames() const {
        std::vector<std::string> names;
        for (const auto& command : commands)
            if (const auto* import = command.get<command::ImportMacros>())
                for (const auto& macro : import->macros) names.push_back(macro->name.get());
        return names;
    }

    StoreHarness& h;
    CountingSaver saver;
    MacroContext context{h.loop, saver, h.undo};
    MacroImporterExporter porter;
    std::vector<KeyboardShortcutAction> commands;
    Subscription received;
    std::string sealedExport;
};

class GalleryMacroInstallerTest : public ::testing::Test {
protected:
    StoreHarness h;
    GalleryParts parts{h, h.files};
    sim::SimHttpClient http{h.loop, h.files};
    platform::Url base = url("https://gallery.example.com/api/");
    GalleryMacroInstaller installer{{h.files, http, parts.porter, h.log, h.commands, [this] { return base; }}};

    platform::Path download(std::string_view id) const { return installer.galleryMacrosFolder() / std::string(id); }
};

TEST_F(GalleryMacroInstallerTest, downloadsImportsAndSendsOneCommandThenDeletesTheFile) {
    http.answer("https://gallery.example.com/api/gallery-macros/abc-1",
                {.status = 200, .body = parts.sealedExport, .delay = std::chrono::milliseconds(40)});
    installer.installGalleryMacro("abc-1");
    EXPECT_TRUE(parts.commands.empty()) << "returns before the download";
    ASSERT_EQ(http.calls().size(), 1u);
    EXPECT_EQ(http.calls()[0].destination, download("abc-1"));
    EXPECT_EQ(installer.galleryMacrosFolder(),
              h.files.knownFolder(platform::KnownFolder::appCache) / "gallery-macros");

    h.loop.advance(std::chrono::milliseconds(40));
    EXPECT_EQ(parts.importedNames(), std::vector<std::string>{"From the gallery"});
    EXPECT_EQ(parts.commands.size(), 1u);
    EXPECT_FALSE(h.files.exists(download("abc-1")));
    EXPECT_TRUE(h.log.lines.empty());
}

TEST_F(GalleryMacroInstallerTest, onlyHttpsOrLoopbackBaseAddressesAreUsed) {
    struct Case {
        std::string_view base;
        std::string_view source;
    };
    const Case cases[] = {
        {"https://gallery.example.com/api/", "https://gallery.example.com/api/gallery-macros/x"},
        {"https://gallery.example.com", "https://gallery.example.com/gallery-macros/x"},
        {"http://127.0.0.1:8080/base", "http://127.0.0.1:8080/base/gallery-macros/x"},
        // Any other address falls back to the built-in one, which on Linux is none.
        {"http://gallery.example.com/api/", ""},
        {"ftp://gallery.example.com/", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        base = url(c.base);
        EXPECT_EQ(installer.sourceURL("x").buffer(), c.source) << c.base;
    }
    base = url("http://gallery.example.com/api/");
    installer.installGalleryMacro("x");
    EXPECT_TRUE(http.calls().empty());
    EXPECT_EQ(h.log.lines, std::vector<std::string>{"Gallery download failed: x no web service"});
}

TEST(RailsAppBaseURL, onlyAnHttpsAddressFromTheConfigurationIsUsed) {
    struct Case {
        std::optional<platform::PlistValue> config;
        std::string_view expected;
    };
    using platform::PlistDictionary;
    const Case cases[] = {
        {PlistDictionary{{"RailsAppBase", "https://x.example/base"}}, "https://x.example/base"},
        // Everything else gives the built-in address, which is empty on Linux.
        {PlistDictionary{{"RailsAppBase", "http://x.example"}}, ""},
        {PlistDictionary{{"RailsAppBase", "not an address"}}, ""},
        {PlistDictionary{{"RailsAppBase", "https://"}}, ""},
        {PlistDictionary{{"RailsAppBase", ""}}, ""},
        {PlistDictionary{{"RailsAppBase", 7}}, ""},
        {PlistDictionary{}, ""},
        {platform::PlistValue("not a dictionary"), ""},
        {std::nullopt, ""},
    };
    for (const auto& c : cases) {
        sim::SimBundleContents contents;
        contents.config = c.config;
        EXPECT_EQ(railsAppBaseURL(sim::SimBundle(contents)).buffer(), c.expected);
    }
}

TEST_F(GalleryMacroInstallerTest, idsThatAreNotOneSafeFileNameInstallNothing) {
    for (const std::string& id : {std::string("a/b"), std::string(".."), std::string("."), std::string(".x"),
                                  std::string("x%00"), std::string("x\0y", 3), std::string(""), std::string(129, 'a'),
                                  std::string("a\\b"), std::string("caf\xC3\xA9")}) {
        EXPECT_FALSE(GalleryMacroInstaller::isValidGalleryMacroID(id)) << id;
        installer.installGalleryMacro(id);
    }
    EXPECT_TRUE(http.calls().empty());
    EXPECT_FALSE(h.files.exists(installer.galleryMacrosFolder()));
    ASSERT_EQ(h.log.lines.size(), 10u);
    EXPECT_EQ(h.log.lines[0], "Gallery download failed: a/b invalid id");
    EXPECT_EQ(h.log.lines[5], "Gallery download failed: x?y invalid id");
    for (std::string_view id : {"abc", "Abc-1_2.v3", "a..b"}) EXPECT_TRUE(GalleryMacroInstaller::isValidGalleryMacroID(id));
}

TEST_F(GalleryMacroInstallerTest, failedDownloadsImportNothingAndLeaveNoFile) {
    struct Case {
        sim::SimHttpAnswer answer;
        std::string logged;
    };
    const Case cases[] = {
        {{.status = 404, .body = parts.sealedExport}, "404"},
        {{.status = 500, .body = "oops"}, "500"},
        {{.status = 200, .body = "<html><body>Service unavailable</body></html>"}, "authenticationFailure"},
        {{.status = 200, .body = std::string(GalleryMacroInstaller::maxDownloadBytes + 1, 'x')}, "bodyTooLarge"},
        {{.error = platform::HttpError::timedOut}, "timedOut"},
    };
    for (const auto& c : cases) {
        h.log.lines.clear();
        http.answer("https://gallery.example.com/api/gallery-macros/abc", c.answer);
        installer.installGalleryMacro("abc");
        h.loop.runUntilIdle();
        EXPECT_TRUE(parts.commands.empty()) << c.logged;
        EXPECT_FALSE(h.files.exists(download("abc"))) << c.logged;
        EXPECT_EQ(h.log.lines, std::vector<std::string>{"Gallery download failed: abc " + c.logged});
    }
}

// The whole path over real HTTP, to a server of the test's own on the loopback interface.
TEST(GalleryMacroInstallerOverHttp, importsFromALoopbackServerAndRejectsWhatIsNotAnExport) {
    StoreHarness h;
    testing::TemporaryFolder home;
    posix::PosixFileSystem files{platform::KnownFolders::underHome(home.path())};
    GalleryParts parts{h, files};
    posix::SignallingQueue main{h.loop};
    posix::LoopbackTestServer server;
    posix::BeastHttpClient http{main};
    GalleryMacroInstaller installer{{files, http, parts.porter, h.log, h.commands, [&] { return url(server.url("/")); }}};

    server.answer("/gallery-macros/abc", {.status = 200, .body = parts.sealedExport});
    server.answer("/gallery-macros/gone", {.status = 404, .body = parts.sealedExport});
    server.answer("/gallery-macros/page", {.status = 200, .body = "<html>error page</html>"});
    std::size_t posts = 0;
    for (std::string_view id : {"abc", "gone", "page"}) {
        installer.installGalleryMacro(id);
        ASSERT_TRUE(main.waitForPosts(++posts)) << id;
        h.loop.runUntilIdle();
    }
    installer.installGalleryMacro("..");

    EXPECT_EQ(parts.importedNames(), std::vector<std::string>{"From the gallery"});
    EXPECT_EQ(parts.commands.size(), 1u);
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"GET /gallery-macros/abc", "GET /gallery-macros/gone",
                                                            "GET /gallery-macros/page"}));
    EXPECT_TRUE(files.list(installer.galleryMacrosFolder())->empty());
    EXPECT_EQ(h.log.lines, (std::vector<std::string>{"Gallery download failed: gone 404",
                                                     "Gallery download failed: page incorrectParameterSize",
                                                     "Gallery download failed: .. invalid id"}));
}

} // namespace
} // namespace quillory
