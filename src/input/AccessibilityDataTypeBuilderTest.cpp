#include "input/AccessibilityDataTypeBuilder.h"

#include "input/testing/AXTesting.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using namespace axtest::names;

std::string text(const std::optional<std::string>& s) { return s ? "\"" + *s + "\"" : "none"; }

std::string joined(const std::vector<std::string>& parts) {
    std::string out = "[";
    for (auto& p : parts) out += (out.size() > 1 ? "," : "") + p;
    return out + "]";
}

std::string handleText(const TopLevelMenuBarItemHandle& h) {
    std::string id = h.attributeIdentifier ? h.attributeIdentifier->attribute + "=" + h.attributeIdentifier->value : "none";
    return id + (h.isExtra ? " extra" : "");
}

// Every field the builder fills, so one table row states a whole record.
std::string describe(const AccessibilityDataType& data) {
    if (auto* m = data.as<AccessibilityDataType::MenuBarItem>()) {
        if (!m->data) return "menuBarItem()";
        auto& d = *m->data;
        return "menuBarItem(" + std::string(rawValue(d.role)) + " " + d.app.bundleIdentifier + " " +
               handleText(d.topLevelMenuBarItemHandle) + " " + joined(d.menuItemPath) + ")";
    }
    if (auto* m = data.as<AccessibilityDataType::MenuItem>()) {
        if (!m->data) return "menuItem()";
        auto& d = *m->data;
        std::string parent = "none";
        if (auto& t = d.parentClickTarget) {
            parent = std::string(rawValue(t->accessibilityRole)) + " " + t->attributeIdentifier.attribute + "=" +
                     t->attributeIdentifier.value;
            if (t->elementSize) parent += " " + std::to_string(int(t->elementSize->width)) + "x" + std::to_string(int(t->elementSize->height));
            if (auto r = t->listAncestorRoleType.listRole()) parent += " in " + std::string(rawValue(*r));
        }
        return "menuItem(" + d.app.bundleIdentifier + " parent=" + parent + " " + joined(d.menuItemPath) + ")";
    }
    if (auto* b = data.as<AccessibilityDataType::BrowserSelectMenuItem>())
        return "browserSelectMenuItem(" + b->data.app.bundleIdentifier + " " +
               (b->data.browser == ExtensionSupportedBrowser::chrome ? "chrome" : "other") + " " + joined(b->data.menuItemPath) + ")";
    if (auto* d = data.as<AccessibilityDataType::DockItem>()) {
        if (!d->data) return "dockItem()";
        return "dockItem(" + std::string(rawValue(d->data->role)) + " " + d->data->app.bundleIdentifier + " " + d->data->dockItemName +
               " sub=" + text(d->data->subItemName) + " app=" + text(d->data->appBundleIdentifier) + ")";
    }
    if (auto* a = data.as<AccessibilityDataType::AttributeIdentified>()) {
        auto& d = a->data;
        std::string list = "none";
        if (auto r = d.listAncestorRoleType.listRole()) list = std::string(rawValue(*r));
        return "attributeIdentified(" + std::string(rawValue(d.role)) + " " + d.app.bundleIdentifier + " " + d.attribute + "=" +
               d.value + " window=" + text(d.window.title) + "#" + std::to_string(d.window.id) +
               " size=" + (d.elementSize ? std::to_string(int(d.elementSize->width)) + "x" + std::to_string(int(d.elementSize->height)) : "none") +
               " placeholder=" + text(d.placeholderValue) + " siblings=" + (d.siblingValues ? joined(*d.siblingValues) : "none") +
               " toolbar=" + (d.identifyingAncestorRole ? "yes" : "no") + " list=" + list + ")";
    }
    auto app = data.as<AccessibilityDataType::Generic>()->app;
    return "generic(" + (app ? app->bundleIdentifier : std::string("none")) + ")";
}

class AccessibilityDataTypeBuilderTest : public ::testing::Test {
protected:
    AccessibilityDataTypeBuilderTest() {
        desk.setFrontmost("com.example.front");
        front.addWindow("Front", {{0, 700}, {100, 100}});
    }

    SimElement menuBarItem(std::string title) {
        auto item = notes.menuBar().child("AXMenuBarItem");
        item.set("AXTitle", std::move(title));
        return item;
    }
    // A titled menu item in a new menu under `owner`.
    static SimElement menuItemUnder(SimElement owner, std::string title) {
        auto item = owner.child("AXMenu").child("AXMenuItem");
        item.set("AXTitle", std::move(title));
        return item;
    }
    std::string build(const AXElement& element) { return describe(builder.init(element)); }

    SimDesktop desk;
    testing::RecordingLog log;
    sim::SimApp front = desk.installApp(axtest::runningApp("com.example.front", "Front"));
    sim::SimApp notes = [this] {
        auto spec = axtest::runningApp("com.example.notes", "Notes");
        spec.bundlePath = "/Applications/Notes.app";
        return desk.installApp(spec);
    }();
    SimElement window = notes.addWindow("Doc", {{100, 100}, {800, 600}});
    AccessibilityAppWorkspace apps{desk.workspace(), desk.bundle(), log, desk.loop()};
    AccessibilityDataTypeBuilder builder{desk.accessibility(), desk.workspace(), desk.windowList(), apps};
};

TEST_F(AccessibilityDataTypeBuilderTest, controlsAndTextsAreIdentifiedByOneAttribute) {
    const std::string windowText = "window=\"Doc\"#" + std::to_string(notes.windowNumbers().front());
    auto toolbarButton = window.child("AXToolbar", {{100, 100}, {800, 40}}).button("Bold", {{110, 105}, {30, 30}});
    auto field = window.textField("", {{200, 200}, {300, 24}});
    field.set("AXPlaceholderValue", std::string("Name"));
    field.set("AXDescription", std::string("Name field"));
    auto slider = window.child("AXSlider", {{200, 300}, {100, 20}});
    slider.set("AXTitle", std::string("Volume"));
    auto unreadable = window.button("Gone", {{200, 400}, {50, 20}});
    for (auto name : {"AXTitle", "AXHelp", "AXDescription", "AXValue", "AXRoleDescription"}) unreadable.fail(name, AXError::cannotComplete);
    auto roleless = window.button("Mystery", {{300, 400}, {50, 20}});
    roleless.fail("AXRole", AXError::cannotComplete);

    EXPECT_EQ(build(toolbarButton), "attributeIdentified(AXButton com.example.notes AXTitle=Bold " + windowText +
                                        " size=30x30 placeholder=none siblings=[] toolbar=yes list=none)");
    EXPECT_EQ(build(field), "attributeIdentified(AXTextField com.example.notes AXDescription=Name field " + windowText +
                                " size=300x24 placeholder=\"Name\" siblings=[] toolbar=no list=none)");
    EXPECT_EQ(build(slider), "generic(com.example.notes)");
    EXPECT_EQ(build(unreadable), "generic(com.example.front)");
    EXPECT_EQ(build(roleless), "generic(com.example.notes)");
}

TEST_F(AccessibilityDataTypeBuilderTest, listCellsAreDescribedByTheirContent) {
    auto table = window.child("AXTable", {{100, 200}, {600, 300}});
    auto row = table.child("AXRow", {{100, 200}, {600, 20}});
    auto nameCell = row.child("AXCell", {{100, 200}, {200, 20}});
    nameCell.textField("Alice", {{100, 200}, {200, 20}});
    auto sliderCell = row.child("AXCell", {{300, 200}, {200, 20}});
    sliderCell.child("AXSlider", {{300, 200}, {200, 20}});
    auto twoChildRow = table.child("AXRow", {{100, 220}, {600, 20}});
    twoChildRow.child("AXImage", {{100, 220}, {20, 20}});
    twoChildRow.child("AXGroup", {{120, 220}, {100, 20}}).set("AXTitle", std::string("Bob"));

    EXPECT_EQ(build(nameCell), "attributeIdentified(AXTextField com.example.notes AXValue=Alice window=\"Doc\"#" +
                                   std::to_string(notes.windowNumbers().front()) +
                                   " size=200x20 placeholder=none siblings=[] toolbar=no list=AXTable)");
    EXPECT_EQ(build(sliderCell), "generic(com.example.front)");
    EXPECT_NE(build(twoChildRow).find("attributeIdentified(AXGroup com.example.notes AXTitle=Bob"), std::string::npos);
}

TEST_F(AccessibilityDataTypeBuilderTest, menuItemsAreDescribedByTheirPlaceInTheMenus) {
    auto file = menuBarItem("File");
    auto fileMenu = file.child("AXMenu");
    auto exportItem = fileMenu.child("AXMenuItem").set("AXTitle", std::string("Export"));
    auto untitled = fileMenu.child("AXMenuItem");
    auto format = menuItemUnder(exportItem, "Format");
    auto pdf = menuItemUnder(format, "PDF");
    auto extra = menuBarItem("Wi-Fi");
    extra.set("AXSubrole", std::string("AXMenuExtra"));
    auto network = menuItemUnder(extra, "Network");
    auto battery = notes.menuBar().child("AXMenuBarItem");
    battery.set("AXSubrole", std::string("AXMenuExtra")).set("AXDescription", std::string("Battery"));
    auto lowPower = menuItemUnder(battery, "Low Power");
    auto direct = menuItemUnder(notes.menuBar(), "Direct");
    auto orphan = window.child("AXGroup").child("AXMenuItem").set("AXTitle", std::string("Orphan"));
    auto floating = notes.addAppLevelElement("AXMenu", {}).child("AXMenuItem").set("AXTitle", std::string("Floating"));

    struct Case {
        const char* what;
        AXElement element;
        std::string expected;
    } cases[] = {
        {"three levels down", pdf, "menuBarItem(AXMenuItem com.example.notes AXTitle=File [Export,Format,PDF])"},
        {"submenu opener", exportItem, "menuItem()"},
        {"top-level item", file, "menuBarItem(AXMenuBarItem com.example.notes AXTitle=File [])"},
        {"menu extra", network, "menuBarItem(AXMenuItem com.example.notes AXTitle=Wi-Fi extra [Network])"},
        {"extra by description", lowPower, "menuBarItem(AXMenuItem com.example.notes AXDescription=Battery extra [Low Power])"},
        {"menu of the menu bar itself", direct, "menuBarItem(AXMenuItem com.example.notes none extra [Direct])"},
        {"no title", untitled, "generic(com.example.front)"},
        {"parent not a menu", orphan, "generic(com.example.front)"},
        {"menu of no owner", floating, "menuItem(com.example.notes parent=none [Floating])"},
    };
    for (auto& c : cases) EXPECT_EQ(build(c.element), c.expected) << c.what;
}

TEST_F(AccessibilityDataTypeBuilderTest, popUpAndWebPageMenusNameTheirOwner) {
    auto popUp = window.child("AXPopUpButton", {{300, 300}, {120, 24}});
    popUp.set("AXTitle", std::string("Medium"));
    auto large = menuItemUnder(popUp, "Large");
    auto chrome = desk.installApp(axtest::runningApp("com.google.Chrome", "Google Chrome"));
    auto page = chrome.addWindow("Shop", {{0, 0}, {900, 700}});
    auto select = page.child("AXGroup").set("AXTitle", std::string("Shop - Google Chrome - Work"));
    auto plainGroup = page.child("AXGroup").set("AXTitle", std::string("Shop"));
    auto firefox = desk.installApp(axtest::runningApp("org.mozilla.firefox", "Firefox"));
    auto ffSelect = firefox.addWindow("Shop", {{0, 0}, {900, 700}}).child("AXGroup").set("AXTitle", std::string());

    EXPECT_EQ(build(large), "menuItem(com.example.notes parent=AXPopUpButton AXTitle=Medium 120x24 [Large])");
    EXPECT_EQ(build(menuItemUnder(select, "Blue")), "browserSelectMenuItem(com.google.Chrome chrome [Blue])");
    EXPECT_EQ(build(menuItemUnder(plainGroup, "Red")), "menuItem(com.google.Chrome parent=none [Red])");
    EXPECT_EQ(build(menuItemUnder(ffSelect, "Green")), "browserSelectMenuItem(org.mozilla.firefox other [Green])");
    // A group in Chrome is no target of its own, even as a row's content.
    auto cell = page.child("AXTable").child("AXRow").child("AXCell");
    cell.child("AXGroup").set("AXTitle", std::string("Card"));
    EXPECT_EQ(build(cell), "generic(com.example.front)");
    // A static text inside a page's button is described as itself; the click capture decides about the button.
    auto label = page.child("AXWebArea").button("", {{10, 10}, {80, 30}}).staticText("Sign in", {{12, 12}, {60, 20}});
    EXPECT_EQ(build(label), "attributeIdentified(AXStaticText com.google.Chrome AXValue=Sign in window=\"Shop\"#" +
                                std::to_string(chrome.windowNumbers().front()) +
                                " size=60x20 placeholder=none siblings=[] toolbar=no list=none)");
}

TEST_F(AccessibilityDataTypeBuilderTest, menuChainThatLoopsGivesTheFallBack) {
    auto menu = window.child("AXMenu");
    auto item = menu.child("AXMenuItem").set("AXTitle", std::string("Loop"));
    menu.set("AXParent", item.element());
    EXPECT_EQ(build(item), "generic(com.example.front)");
}

TEST_F(AccessibilityDataTypeBuilderTest, dockItemsAreDescribedByName) {
    auto list = desk.dockList();
    auto notesItem = list.child("AXDockItem").set("AXTitle", std::string("Notes"));
    notesItem.set("AXRoleDescription", std::string("application dock item"));
    notesItem.set("AXURL", platform::Url("file:///Applications/Notes.app/"));
    auto otherCase = list.child("AXDockItem").set("AXTitle", std::string("Notes"));
    otherCase.set("AXRoleDescription", std::string("Application dock item"));
    otherCase.set("AXURL", platform::Url("file:///Applications/Notes.app/"));
    auto folder = list.child("AXDockItem").set("AXTitle", std::string("Downloads"));
    folder.set("AXRoleDescription", std::string("folder dock item"));
    auto image = folder.child("AXImage").set("AXDescription", std::string("Report.pdf"));
    auto badge = folder.child("AXStaticText");
    auto nameless = list.child("AXDockItem");

    EXPECT_EQ(build(notesItem), "dockItem(AXDockItem com.apple.dock Notes sub=none app=\"com.example.notes\")");
    EXPECT_EQ(build(otherCase), "dockItem(AXDockItem com.apple.dock Notes sub=none app=none)");
    EXPECT_EQ(build(image), "dockItem(AXImage com.apple.dock Downloads sub=\"Report.pdf\" app=none)");
    EXPECT_EQ(build(badge), "dockItem()");
    EXPECT_EQ(build(nameless), "dockItem()");
}

} // namespace
} // namespace quillory
