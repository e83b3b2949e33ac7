/*
 * Checks that a cookie is built from a property map only when its parts fit a request header, and
 * that it survives being written out and read back. The tests start from one valid set of
 * properties and change a copy of it, so a refusal can be traced to the changed key. The factory
 * answers an optional: tests that need the cookie dereference it, tests of refusals only look at
 * whether it is empty.
 */
#include "Platform/Foundation/HTTPCookie.h"

#include <gtest/gtest.h>

#include "Platform/Foundation/JSON.h"

namespace foundation {
namespace {

// Name, value, domain and path must be present for a cookie to be made, while the maximum age may
// be left out. The map is returned by value, so a test can erase or overwrite entries without
// affecting the next one.
HTTPCookieProperties counterProperties() {
  return {{HTTPCookiePropertyKey::name, "ViewCounter_view_a"},
          {HTTPCookiePropertyKey::value, "100,110"},
          {HTTPCookiePropertyKey::domain, "dont-send-by-default"},
          {HTTPCookiePropertyKey::path, "/"},
          {HTTPCookiePropertyKey::version, "1"},
          {HTTPCookiePropertyKey::maximumAge, "86400"}};
}

TEST(HTTPCookieTest, MaximumAgeStartsAtTheGivenTime) {
  auto cookie = HTTPCookie::cookie(counterProperties(), Date{1000});
  ASSERT_TRUE(cookie);
  EXPECT_EQ(cookie->name(), "ViewCounter_view_a");
  EXPECT_EQ(cookie->value(), "100,110");
  EXPECT_EQ(cookie->version(), 1);
  // The maximum age counts from the date passed to the factory: 1000 + 86400 = 87400.
  EXPECT_EQ(cookie->expiresDate(), Date{87400});
  EXPECT_FALSE(cookie->isSessionOnly());

  auto properties = counterProperties();
  properties.erase(HTTPCookiePropertyKey::maximumAge);
  // With neither a maximum age nor an expiry date the cookie lasts for the session only.
  EXPECT_TRUE(HTTPCookie::cookie(properties)->isSessionOnly());
  // The expiry date is given as text holding a number of seconds, and its fraction is kept.
  properties[HTTPCookiePropertyKey::expires] = "5000.5";
  EXPECT_EQ(HTTPCookie::cookie(properties)->expiresDate(), Date{5000.5});
}

// Text that would end a cookie early, or a request header line, or that is not UTF-8 (the store could
// not write it), never makes a cookie.
TEST(HTTPCookieTest, RefusesPropertiesThatWouldBreakTheHeader) {
  struct Case {
    std::string key;
    std::string value;
  };
  for (const Case& c : std::initializer_list<Case>{
           {HTTPCookiePropertyKey::name, ""},
           {HTTPCookiePropertyKey::name, "a=b"},
           {HTTPCookiePropertyKey::name, "a;b"},
           {HTTPCookiePropertyKey::name, "a b"},
           {HTTPCookiePropertyKey::name, "a\r\nSet-Cookie: x"},
           {HTTPCookiePropertyKey::value, "1;2"},
           {HTTPCookiePropertyKey::value, "1\n2"},
           {HTTPCookiePropertyKey::value, "caf\xe9"},
           {HTTPCookiePropertyKey::domain, ""},
           {HTTPCookiePropertyKey::domain, "ex\xff.org"},
           {HTTPCookiePropertyKey::path, "relative"},
           {HTTPCookiePropertyKey::maximumAge, "12s"},
           {HTTPCookiePropertyKey::version, "7"},
       }) {
    // A fresh copy for each case, so that an earlier bad value cannot cause a later refusal.
    auto properties = counterProperties();
    properties[c.key] = c.value;
    EXPECT_FALSE(HTTPCookie::cookie(properties)) << c.key << "=" << c.value;
  }
  auto properties = counterProperties();
  properties[HTTPCookiePropertyKey::value] = "caf\xc3\xa9";
  // The literal is split because a hex escape takes as many hex digits as follow: joined up, the
  // "c" of "cher" would become part of \xbc.
  properties[HTTPCookiePropertyKey::domain] =
      "b\xc3\xbc"
      "cher.example";
  EXPECT_TRUE(HTTPCookie::cookie(properties)) << "UTF-8 is taken";
  for (const auto& key : {HTTPCookiePropertyKey::name, HTTPCookiePropertyKey::value, HTTPCookiePropertyKey::domain,
                          HTTPCookiePropertyKey::path}) {
    auto properties = counterProperties();
    properties.erase(key);
    EXPECT_FALSE(HTTPCookie::cookie(properties)) << "without " << key;
  }
}

TEST(HTTPCookieTest, RequestHeaderListsTheCookiesInOrder) {
  auto first = *HTTPCookie::cookie(counterProperties());
  auto properties = counterProperties();
  properties[HTTPCookiePropertyKey::name] = "second";
  properties[HTTPCookiePropertyKey::value] = "2";
  auto second = *HTTPCookie::cookie(properties);
  EXPECT_EQ(HTTPCookie::requestHeaderFields({first, second}),
            (std::map<std::string, std::string>{{"Cookie", "ViewCounter_view_a=100,110; second=2"}}));
  // No cookies means no header field at all, not a "Cookie" field with empty text.
  EXPECT_TRUE(HTTPCookie::requestHeaderFields({}).empty());
}

TEST(HTTPCookieTest, PersistedFormReadsBackTheSameCookie) {
  auto cookie = *HTTPCookie::cookie(counterProperties(), Date{1000});
  nlohmann::json encoded = cookie;
  EXPECT_EQ(json::get<HTTPCookie>(encoded), cookie);
  // Reading applies the name rule again, so a stored form that was altered fails with an error
  // instead of yielding a cookie the factory would refuse.
  encoded[HTTPCookiePropertyKey::name] = "bad name";
  EXPECT_THROW(json::get<HTTPCookie>(encoded), JSONError);
  EXPECT_THROW(json::get<HTTPCookie>(nlohmann::json::array()), JSONError);
}

}  // namespace
}  // namespace foundation
