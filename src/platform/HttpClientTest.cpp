#include "platform/HttpClient.h"

#include <boost/url/parse.hpp>

#include <gtest/gtest.h>

namespace quillory::platform {
namespace {

Url url(std::string_view text) { return Url(*boost::urls::parse_uri_reference(text)); }

TEST(HttpClientAddresses, httpsAnywhereButPlainHttpOnlyToThisMachine) {
    struct Case {
        std::string_view address;
        std::optional<HttpError> refusal;
    };
    const Case cases[] = {
        {"https://example.com/gallery-macros/x", std::nullopt},
        {"https://10.0.0.1/", std::nullopt},
        {"http://127.0.0.1:8080/x", std::nullopt},
        {"http://127.200.3.4/", std::nullopt},
        {"http://[::1]:9/x", std::nullopt},
        {"http://localhost:9/x", std::nullopt},
        {"http://LOCALHOST/", std::nullopt},
        {"http://example.com/x", HttpError::insecureScheme},
        {"http://128.0.0.1/", HttpError::insecureScheme},
        {"http://10.0.0.1/", HttpError::insecureScheme},
        {"http://[::2]/", HttpError::insecureScheme},
        {"http://localhost.example.com/", HttpError::insecureScheme},
        {"http://127.0.0.1.example.com/", HttpError::invalidUrl},
        {"https://127.0.0.1.example.com/", HttpError::invalidUrl},
        {"ftp://127.0.0.1/x", HttpError::invalidUrl},
        {"file:///etc/passwd", HttpError::invalidUrl},
        {"/relative/only", HttpError::invalidUrl},
    };
    for (const auto& c : cases) EXPECT_EQ(checkRequestUrl(url(c.address)), c.refusal) << c.address;
}

} // namespace
} // namespace quillory::platform
