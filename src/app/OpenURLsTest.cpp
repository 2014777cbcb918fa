#include "app/AppContext.h"
#include "app/testing/AppTesting.h"
#include "app/OpenURLs.h"
#include "model/Macro.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

constexpr std::string_view id = "0F8FAD5B-D9CB-469F-A165-70867728950E";

struct OpeningURLs : ::testing::Test {
    sim::SimDesktop desk;
    testing::SimulatedServices simulated{desk};
    AppContext app{simulated.services, {.storeOnly = true}};
    std::vector<KeyboardShortcutAction> sent;
    Subscription bus = app.keyboardShortcutActionSubject.subscribe([this](const KeyboardShortcutAction& c) { sent.push_back(c); });
    int windowShown = 0;
    std::vector<std::string> installed;
    std::vector<platform::AlertSpec> notices;
    std::shared_ptr<Queue> reads = desk.loop().makeSerialQueue("reads");
    OpenURLsServices services{app.logger, desk.files(), app.importerExporter(), app.keyboardShortcutActionSubject,
                              [this] { ++windowShown; }, [this](std::string_view g) { installed.emplace_back(g); },
                              *reads, desk.loop(), [this](platform::AlertSpec spec) { notices.push_back(spec); }};

    void open(std::vector<std::string> urls) {
        openURLs(urls, services);
        desk.loop().runUntilIdle();
    }
    std::string exportFile(const std::string& name, std::vector<std::string> macroNames) {
        std::vector<std::shared_ptr<Macro>> macros;
        for (auto& n : macroNames) {
            app.store().addMacro(n);
            macros.push_back(app.store().selectedMacro());
        }
        const platform::Path path = "/home/user/" + name;
        EXPECT_TRUE(desk.files().createDirectories("/home/user"));
        EXPECT_TRUE(app.importerExporter().writeExportFile(macros, path));
        return "file://" + path.string();
    }
    std::vector<std::string> importedNames() const {
        std::vector<std::string> names;
        for (const auto& m : sent.at(0).get<command::ImportMacros>()->macros) names.push_back(m->name.get());
        return names;
    }
};

TEST_F(OpeningURLs, commandURLsBecomeCommandsOnTheBus) {
    const auto uuid = *Uuid::parse(id);
    struct Case {
        std::string url;
        std::optional<KeyboardShortcutAction> command;
    } cases[] = {
        {"quillory://run-macro/" + std::string(id), command::RunMacro{uuid}},
        {"quillory://run-macro/%20" + std::string(id) + "%0A", command::RunMacro{uuid}},
        {"quillory://run-macro/first/second/" + std::string(id), command::RunMacro{uuid}},
        {"quillory://run-shortcut/" + std::string(id), command::RunMacro{uuid}},
        {"other://run-macro/" + std::string(id), command::RunMacro{uuid}},
        {"quillory://run-macro/not-an-id", std::nullopt},
        {"quillory://run-macro", std::nullopt},
        {"quillory://run-macro/", std::nullopt},
        {"quillory://Run-Macro/" + std::string(id), std::nullopt},
        {"quillory:run-macro/" + std::string(id), std::nullopt},
        {"quillory://run-macro-by-name/Sign%20mail", command::RunMacroByName{"Sign mail"}},
        {"quillory://run-macro-by-name/a/b", command::RunMacroByName{"b"}},
        {"quillory://run-macro-by-name/", std::nullopt},
        {"quillory://elsewhere/" + std::string(id), std::nullopt},
        {"not a url at all %%", std::nullopt},
    };
    for (const auto& c : cases) {
        sent.clear();
        notices.clear();
        open({c.url});
        if (c.command) {
            ASSERT_EQ(sent.size(), 1u) << c.url;
            EXPECT_EQ(sent[0], *c.command) << c.url;
            EXPECT_TRUE(notices.empty()) << c.url;
        } else {
            // A link that names nothing is said once, with the link as the user gave it.
            EXPECT_TRUE(sent.empty()) << c.url;
            ASSERT_EQ(notices.size(), 1u) << c.url;
            EXPECT_EQ(notices[0].messageText, "Quillory can't open this link");
            EXPECT_EQ(notices[0].informativeText, "\"" + c.url + "\" is not a Quillory link, or it is damaged.");
        }
    }
    EXPECT_EQ(windowShown, 0);
    EXPECT_TRUE(installed.empty());
}

TEST_F(OpeningURLs, whatAURLCarriesIsValidTextWhateverItsEscapesDecodeTo) {
    struct Case {
        std::string url, name;
    } cases[] = {
        {"quillory://run-macro-by-name/%ff%fe", "\uFFFD\uFFFD"},
        {"quillory://run-macro-by-name/%ed%a0%80x", "\uFFFD\uFFFD\uFFFDx"},
        {"quillory://run-macro-by-name/%c3", "\uFFFD"},
        {"quillory://run-macro-by-name/a%00b", std::string("a\0b", 3)},
        {"quillory://run-macro-by-name/caf%C3%A9", "caf\u00E9"},
    };
    for (const auto& c : cases) {
        sent.clear();
        open({c.url});
        ASSERT_EQ(sent.size(), 1u) << c.url;
        EXPECT_EQ(sent[0], KeyboardShortcutAction(command::RunMacroByName{c.name})) << c.url;
    }
    open({"quillory://add-macro/%ff"});
    EXPECT_EQ(installed, (std::vector<std::string>{"\uFFFD"}));
    // A refused link is shown as valid text too.
    notices.clear();
    open({"quillory://\xffhost/x"});
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].informativeText, "\"quillory://\uFFFDhost/x\" is not a Quillory link, or it is damaged.");
}

TEST_F(OpeningURLs, galleryURLsInstallThenShowTheWindow) {
    open({"quillory://add-macro/gallery/42"});
    open({"quillory://add-shortcut/"});
    open({"quillory://add-macro"});
    EXPECT_EQ(installed, (std::vector<std::string>{"gallery/42", ""}));
    EXPECT_EQ(windowShown, 2);
    EXPECT_TRUE(sent.empty());
}

TEST_F(OpeningURLs, exportFilesAreImportedTogetherFirstFileFirstAndDamagedOnesSkipped) {
    const auto first = exportFile("a.quillory", {"One", "Two"});
    const auto second = exportFile("b.quillory", {"Three"});
    ASSERT_TRUE(desk.files().write("/home/user/damaged.quillory", std::vector<std::uint8_t>{1, 2, 3}));
    open({second, "file:///home/user/damaged.quillory", first, "file:///home/user/missing.quillory"});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(importedNames(), (std::vector<std::string>{"Three", "One", "Two"}));
    EXPECT_EQ(windowShown, 1);
    // One notice for the hand-over, a sentence for each file that did not import.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].messageText, "Quillory can't import these files");
    EXPECT_EQ(notices[0].informativeText,
              "/home/user/damaged.quillory is not a Quillory export file, or it is damaged.\n"
              "Cannot read /home/user/missing.quillory: no such file or folder.");

    struct Refused {
        std::string url, said;
    } refused[] = {
        {"file:///home/user/damaged.quillory", "/home/user/damaged.quillory is not a Quillory export file, or it is damaged."},
        {"file:///home/user/empty.quillory", "/home/user/empty.quillory is not a Quillory export file, or it is damaged."},
        {"file:///home/user", "Cannot read /home/user: it is a folder."},
        {"file:///home/user/%ff.quillory", "Cannot read /home/user/\uFFFD.quillory: no such file or folder."},
    };
    ASSERT_TRUE(desk.files().write("/home/user/empty.quillory", std::vector<std::uint8_t>{}));
    for (const auto& r : refused) {
        sent.clear();
        notices.clear();
        open({r.url});
        // The window shows and the import is sent, empty, all the same.
        ASSERT_EQ(sent.size(), 1u) << r.url;
        EXPECT_TRUE(importedNames().empty()) << r.url;
        ASSERT_EQ(notices.size(), 1u) << r.url;
        EXPECT_EQ(notices[0].messageText, "Quillory can't import this file");
        EXPECT_EQ(notices[0].informativeText, r.said);
    }
    EXPECT_EQ(windowShown, 1 + std::ssize(refused));
}

TEST_F(OpeningURLs, filesAreReadAwayFromTheMainQueueAndImportedInTheOrderTheyCame) {
    const auto first = exportFile("a.quillory", {"One"});
    const auto second = exportFile("b.quillory", {"Two"});
    openURLs({first}, services);
    openURLs({second}, services);
    // Nothing is read or sent before the read queue has had its turn.
    EXPECT_TRUE(sent.empty());
    desk.loop().runUntilIdle();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].get<command::ImportMacros>()->macros.at(0)->name.get(), "One");
    EXPECT_EQ(sent[1].get<command::ImportMacros>()->macros.at(0)->name.get(), "Two");
}

TEST_F(OpeningURLs, aListMixingAFileAndACommandIsTheFirstURLsCommand) {
    const auto file = exportFile("a.quillory", {"One"});
    open({"quillory://run-macro/" + std::string(id), file});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].get<command::RunMacro>());
    sent.clear();
    open({file, "quillory://run-macro/" + std::string(id)});
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(windowShown, 0);
}

} // namespace
} // namespace quillory
