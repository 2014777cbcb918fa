#include "platform/WebView.h"

#include <gtest/gtest.h>

namespace quillory::platform {
namespace {

TEST(WebView, aFileLiesInItsFolderOnlyBelowIt) {
    struct Case {
        const char* file;
        const char* folder;
        bool inside;
    };
    const Case cases[] = {
        {"/res/dist/index.html", "/res/dist", true},
        {"/res/dist/index.html", "/res/dist/", true},
        {"/res/dist/js/app.js", "/res/dist", true},
        {"/res/dist/./index.html", "/res/dist", true},
        {"/res/dist/../secret.html", "/res/dist", false},
        {"/res/dist2/index.html", "/res/dist", false}, // a sibling sharing the folder's name as a prefix
        {"/res/dist", "/res/dist", false},
        {"/res/dist/", "/res/dist", false},
        {"/res/index.html", "/res/dist", false},
        {"res/dist/index.html", "res/dist", false}, // relative paths depend on where the program runs
        {"/index.html", "/", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(liesInFolder(c.file, c.folder), c.inside) << c.file << " in " << c.folder;
}

} // namespace
} // namespace quillory::platform
