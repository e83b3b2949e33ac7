#include "Platform/Foundation/URL.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using foundation::URL;

TEST(URLTest, ParsesTheGenericSyntaxIntoItsParts) {
  auto url = URL::string("HTTPS://user@branding.pike.invalid:8443/PROD/mac?x=1#top");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme(), "https");
  EXPECT_EQ(url->host(), "branding.pike.invalid");
  EXPECT_EQ(url->port(), 8443);
  EXPECT_EQ(url->path(), "/PROD/mac");
  EXPECT_EQ(url->query(), "x=1");
  EXPECT_EQ(url->fragment(), "top");
  EXPECT_EQ(url->absoluteString(), "HTTPS://user@branding.pike.invalid:8443/PROD/mac?x=1#top");

  auto custom = URL::string("zlvpn://open");
  ASSERT_TRUE(custom);
  EXPECT_EQ(custom->scheme(), "zlvpn");
  EXPECT_EQ(custom->host(), "open");
  EXPECT_EQ(custom->path(), "");

  auto relative = URL::string("config/file.conf");
  ASSERT_TRUE(relative);
  EXPECT_FALSE(relative->scheme());
  EXPECT_EQ(relative->path(), "config/file.conf");
}

TEST(URLTest, RejectsTextThatIsNotAURL) {
  for (const char* text :
       {"", "https://a b", "https://host/\"x\"", "https://host/<x>", "https://host/%zz", "https://host/%4",
        "1http://host", "https://host:port/", "https://host:70000/", "https://ho[st/", "https://h/\x7f",
        "https://h/\xc3\xa9", "https://h/{x}", "https://h/a\\b"}) {
    EXPECT_FALSE(URL::string(text)) << text;
  }
}

TEST(URLTest, FileURLsEncodeAndDecodeTheirPath) {
  URL url = URL::fileURLWithPath("/var/lib/Zem Lumetrail/a%b#c?d");
  EXPECT_TRUE(url.isFileURL());
  EXPECT_EQ(url.absoluteString(), "file:///var/lib/Zem%20Lumetrail/a%25b%23c%3Fd");
  EXPECT_EQ(url.path(), "/var/lib/Zem Lumetrail/a%b#c?d");
  EXPECT_EQ(url.lastPathComponent(), "a%b#c?d");
  // What the text form parses back to is the same URL.
  EXPECT_EQ(URL::string(url.absoluteString()), url);
  EXPECT_EQ(URL::fileURLWithPath("/tmp/dir/").path(), "/tmp/dir");
}

TEST(URLTest, AppendingPathComponentNeverStartsANewRoot) {
  struct Case {
    const char* base;
    const char* component;
    const char* expected;
  };
  const Case cases[] = {
      {"file:///var/lib", "/Zem Lumetrail/config/x.conf", "file:///var/lib/Zem%20Lumetrail/config/x.conf"},
      {"file:///var/lib", "Zem Lumetrail", "file:///var/lib/Zem%20Lumetrail"},
      {"file:///var/lib/", "/a", "file:///var/lib/a"},
      {"file:///var/lib/", "a/b", "file:///var/lib/a/b"},
      {"https://sso.pike.invalid", "token", "https://sso.pike.invalid/token"},
      {"https://h/p?q=1#f", "x", "https://h/p/x?q=1#f"},
  };
  for (const Case& c : cases) {
    auto base = URL::string(c.base);
    ASSERT_TRUE(base) << c.base;
    EXPECT_EQ(base->appendingPathComponent(c.component).absoluteString(), c.expected) << c.base << " + " << c.component;
  }
}

}  // namespace
