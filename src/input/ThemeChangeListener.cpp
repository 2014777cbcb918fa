#include "input/ThemeChangeListener.h"

namespace quillory {

void ThemeChangeListener::startListening() {
    // Any sender: all the notification does is make us announce a change that carries no data.
    subscriberStorage_ += notifications_.observe(std::string(platform::themeChangedNotification), std::nullopt,
                                                 [this](std::string_view) { themeChangeSubject.send(); });
}

} // namespace quillory
