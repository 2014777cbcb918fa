#pragma once

#include "platform/Pasteboard.h"
#include "platform/x11/X11Connection.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillory::x11 {

// The CLIPBOARD selection, owned by a hidden window of ours while we hold contents. Plain text is UTF8_STRING
// (and "text/plain;charset=utf-8"); other types travel as targets of their own name; the concealed and
// transient markers are offered as "x-kde-passwordManagerHint" = "secret" too. The change count rises on every
// change of owner (XFixes), ours included. Another owner's answers are waited for at most `answerLimit`.
class X11Pasteboard final : public platform::Pasteboard {
public:
    explicit X11Pasteboard(X11Connection& connection);
    ~X11Pasteboard() override;

    std::optional<std::vector<std::vector<std::string>>> itemTypes() override;
    std::optional<platform::Bytes> data(std::size_t item, std::string_view type) override;
    std::optional<std::string> string() override;
    void clearContents() override;
    void setString(std::string_view text) override;
    void writeItems(std::vector<platform::PasteboardItem> items) override;
    std::int64_t changeCount() const override;

    static constexpr std::chrono::milliseconds answerLimit{1000};
    static constexpr std::string_view concealedType = "org.nspasteboard.ConcealedType";
    static constexpr std::string_view transientType = "org.nspasteboard.TransientType";
    static constexpr const char* passwordManagerHint = "x-kde-passwordManagerHint";

private:
    void own();
    void countOwnerChanges() const;
    void handle(XEvent& event);
    void serve(const XSelectionRequestEvent& request);
    std::optional<platform::Bytes> convert(Atom target);
    std::optional<platform::Bytes> bytesFor(Atom target) const;
    std::vector<Atom> targets() const;
    bool concealed() const;

    X11Connection& connection_;
    ::Window window_ = 0;
    Atom clipboard_, property_;
    int fixesEventBase_ = -1;
    Subscription handler_;
    bool owned_ = false;
    Time ownedSince_ = CurrentTime;
    std::vector<platform::PasteboardItem> items_;
    mutable std::int64_t changeCount_ = 0;
};

} // namespace quillory::x11
