#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ModuleKit/Services/ServiceAccessors.h"
#include "Mosaicore/Implementation/SystemProbes/DefaultBrowser.h"
#include "Mosaicore/Implementation/SystemProbes/MacOSPreferences.h"
#include "Mosaicore/Implementation/SystemProbes/Reachability.h"
#include "Mosaicore/Implementation/SystemProbes/RemovableDeviceInfoLoader.h"
#include "Mosaicore/Implementation/SystemProbes/SystemProbeFiles.h"
#include "Platform/AppKit/WorkspaceOpener.h"
#include "Tests/Mosaicore/ApplicationStatus/FakeApplicationStatus.h"
#include "Tests/Support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using mosaicore::SystemProbeFiles;

const fs::path kFixtures = SYSTEM_PROBES_FIXTURES_DIR;

std::string fixture(const std::string& name) {
  std::ifstream file(kFixtures / name);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

// A temporary folder that stands for the system's root while a test runs.
class SystemProbesTest : public ::testing::Test {
 protected:
  void SetUp() override { SystemProbeFiles::setRootForTesting(folder / "root"); }
  void TearDown() override {
    SystemProbeFiles::setRootForTesting(std::nullopt);
    SystemProbeFiles::setEnvironmentForTesting(std::nullopt);
    mosaicore::Reachability::setInterfacesForTesting(std::nullopt);
  }

  // Writes `contents` at `path` below the folder, making its folders.
  std::string put(const std::string& path, const std::string& contents) {
    fs::create_directories(fs::path(folder / path).parent_path());
    return folder.write(path, contents);
  }

  testsupport::TempFolder folder;
};

// ----- Reachability

TEST_F(SystemProbesTest, ReachabilityNeedsAPreferredDefaultRouteThroughAGateway) {
  using Interface = mosaicore::NetworkInterfaceState;
  const std::vector<Interface> allUp{{"lo", true, true, true},
                                     {"eth0", true, true, false},
                                     {"wlan0", true, true, false},
                                     {"ppp0", true, true, false},
                                     {"tun0", true, true, false}};
  struct Case {
    const char* name;
    const char* ipv4;  // fixture, or null for an unreadable table
    const char* ipv6;
    std::vector<Interface> interfaces;
    bool connected;
  };
  const Case cases[] = {
      {"IPv4 default route through a gateway", "route-gateway", "ipv6-none", allUp, true},
      {"no default route", "route-subnet-only", "ipv6-none", allUp, false},
      {"the gateway's interface has no carrier", "route-gateway", "ipv6-none", {{"eth0", true, false, false}}, false},
      {"the gateway's interface is down", "route-gateway", "ipv6-none", {{"eth0", false, false, false}}, false},
      {"unknown interface", "route-gateway", "ipv6-none", {}, false},
      {"default route straight onto a point-to-point link", "route-direct", "ipv6-none", allUp, false},
      {"a direct default route is preferred over the gateway", "route-direct-preferred", "ipv6-none", allUp, false},
      {"IPv6 default route through a gateway", "route-subnet-only", "ipv6-gateway", allUp, true},
      {"only the IPv6 table can be read", nullptr, "ipv6-gateway", allUp, true},
      {"no table can be read", nullptr, nullptr, allUp, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder / "root");
    if (c.ipv4) put("root/proc/net/route", fixture(c.ipv4));
    if (c.ipv6) put("root/proc/net/ipv6_route", fixture(c.ipv6));
    mosaicore::Reachability::setInterfacesForTesting(c.interfaces);
    EXPECT_EQ(mosaicore::Reachability::isConnectedToNetwork(), c.connected);
  }
}

// ----- Volumes

// Mount points below the folder, listed in a mount table with removable, internal, network and kernel
// volumes, and the block devices and labels behind them.
class VolumesTest : public SystemProbesTest {
 protected:
  void SetUp() override {
    SystemProbesTest::SetUp();
    mounts = fs::canonical(folder.path()).string() + "/mounts";
    for (const char* name : {"proc", "disk/sub", "usb", "card", "share", "with space"}) {
      fs::create_directories(mounts + "/" + name);
    }
    put("mounts/disk/file.txt", "text");
    std::string table = fixture("mountinfo");
    for (auto at = table.find("@MOUNTS@"); at != std::string::npos; at = table.find("@MOUNTS@")) {
      table.replace(at, 8, mounts);
    }
    put("root/proc/self/mountinfo", table);

    // A USB stick (8:17), a memory card whose disk is removable (179:1), an internal disk (259:2).
    device("8:17", "devices/pci0000:00/0000:00:14.0/usb1/1-1/host6/block/sdb/sdb1", "0");
    device("179:1", "devices/platform/mmc0/block/mmcblk0/mmcblk0p1", "1");
    device("259:2", "devices/pci0000:00/nvme/block/nvme0n1/nvme0n1p2", "0");
    put("root/dev/sdb1", "");
    fs::create_directories(folder / "root/dev/disk/by-label");
    fs::create_symlink("../../sdb1", folder / "root/dev/disk/by-label/USB\\x20STICK");
  }

  // The sysfs folder of a partition, with its disk's "removable" flag and the link by device number.
  void device(const std::string& number, const std::string& partition, const std::string& removable) {
    put("root/sys/" + partition + "/partition", "1");
    put("root/sys/" + fs::path(partition).parent_path().string() + "/removable", removable + "\n");
    fs::create_directories(folder / "root/sys/dev/block");
    fs::create_symlink("../../" + partition, folder / ("root/sys/dev/block/" + number));
  }

  foundation::URL url(const std::string& name) const { return foundation::URL::fileURLWithPath(mounts + "/" + name); }

  std::string mounts;
};

TEST_F(VolumesTest, MetadataNameAndIconByKindOfVolume) {
  struct Case {
    const char* path;
    std::optional<mosaicore::VolumeMetadata> metadata;
    const char* name;
    const char* icon;
  };
  const Case cases[] = {
      {"usb", mosaicore::VolumeMetadata{true, false, true}, "USB STICK", "drive-removable-media"},
      {"card", mosaicore::VolumeMetadata{true, false, true}, "card", "drive-removable-media"},
      {"disk", mosaicore::VolumeMetadata{true, true, true}, "disk", "drive-harddisk"},
      {"disk/sub", mosaicore::VolumeMetadata{true, true, true}, "disk", "folder"},
      {"disk/file.txt", mosaicore::VolumeMetadata{true, true, true}, "disk", "text-x-generic"},
      {"share", mosaicore::VolumeMetadata{false, false, true}, "share", "folder-remote"},
      {"with space", mosaicore::VolumeMetadata{false, false, true}, "with space", "folder-remote"},
      {"proc", mosaicore::VolumeMetadata{true, true, false}, "proc", "drive-harddisk"},
      {"missing/thing", std::nullopt, "thing", "text-x-generic"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(mosaicore::RemovableDeviceInfoLoader::volumeMetadata(url(c.path)), c.metadata);
    EXPECT_EQ(mosaicore::RemovableDeviceInfoLoader::volumeName(url(c.path)), c.name);
    auto icon = mosaicore::RemovableDeviceInfoLoader::icon(url(c.path));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->name(), c.icon);
  }
}

// A file system that answers but that the mount table does not list reports only defaults; a URL that
// is not a file URL has no file system at all.
TEST_F(VolumesTest, UnlistedVolumesAndOtherURLs) {
  fs::remove(folder / "root/proc/self/mountinfo");
  EXPECT_EQ(mosaicore::RemovableDeviceInfoLoader::volumeMetadata(url("disk")),
            (mosaicore::VolumeMetadata{false, false, true}));
  auto web = *foundation::URL::string("https://example.com/files/report.pdf");
  EXPECT_EQ(mosaicore::RemovableDeviceInfoLoader::volumeMetadata(web), std::nullopt);
  EXPECT_EQ(mosaicore::RemovableDeviceInfoLoader::volumeName(web), "report.pdf");
}

// ----- Default browser

class DefaultBrowserTest : public SystemProbesTest {
 protected:
  void SetUp() override {
    SystemProbesTest::SetUp();
    SystemProbeFiles::setEnvironmentForTesting(
        std::map<std::string, std::string>{{"HOME", folder / "home"}, {"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}});
  }
  std::optional<std::string> browser() { return mosaicore::defaultBrowserBundleId(*appkit::Workspace::shared()); }
};

// The user's file first, then the system's desktop-specific one, then its generic one; within a file the
// first installed handler, never a name that would leave the application folders.
TEST_F(DefaultBrowserTest, AssociationsInSearchOrder) {
  EXPECT_EQ(browser(), std::nullopt) << "no associations at all";

  put("root/etc/xdg/mimeapps.list", fixture("mimeapps.list"));
  put("root/usr/share/applications/org.example.Fallback.desktop", "[Desktop Entry]\n");
  EXPECT_EQ(browser(), "org.example.Fallback");

  put("root/etc/xdg/gnome-mimeapps.list", fixture("gnome-mimeapps.list"));
  EXPECT_EQ(browser(), "org.example.Fallback") << "a handler that is not installed is passed over";
  put("root/usr/share/applications/org.example.SystemBrowser.desktop", "[Desktop Entry]\n");
  EXPECT_EQ(browser(), "org.example.SystemBrowser");

  put("home/.config/mimeapps.list", fixture("user-mimeapps.list"));
  put("home/.local/share/applications/escape.desktop", "[Desktop Entry]\n");
  put("home/.local/share/applications/added-only.desktop", "[Desktop Entry]\n");
  EXPECT_EQ(browser(), "org.example.SystemBrowser") << "the user's handlers are not installed yet";
  put("home/.local/share/applications/user-browser.desktop", "[Desktop Entry]\n");
  EXPECT_EQ(browser(), "user-browser");
}

// ----- System settings and the service accessor

TEST(MacOSPreferencesTest, EachPaneOpensTheAddressOfItsRow) {
  using mosaicore::macOSPreferences;
  const std::pair<macOSPreferences, const char*> rows[] = {
      {macOSPreferences::fileVault, "x-apple.systempreferences:com.apple.preference.security?FDE"},
      {macOSPreferences::swUpdate, "x-apple.systempreferences:com.apple.preferences.softwareupdate"},
      {macOSPreferences::gateKeeper, "x-apple.systempreferences:com.apple.preference.security?General"},
      {macOSPreferences::focus, "x-apple.systempreferences:com.apple.preference.security?Privacy_Focus"},
      {macOSPreferences::sharing, "x-apple.systempreferences:com.apple.preferences.sharing"},
      {macOSPreferences::firewall, "x-apple.systempreferences:com.apple.preference.security?Firewall"},
      {macOSPreferences::location, "x-apple.systempreferences:com.apple.preference.security?Privacy_Location"},
      {macOSPreferences::fullDiskAccess, "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"},
      {macOSPreferences::loginItems, "x-apple.systempreferences:com.apple.LoginItems-Settings.extension"},
      {macOSPreferences::networkExtensions,
       "x-apple.systempreferences:com.apple.ExtensionsPreferences?extensionPointIdentifier=com.apple.system_"
       "extension.network_extension.extension-point"},
      {macOSPreferences::endpointSecurity,
       "x-apple.systempreferences:com.apple.ExtensionsPreferences?extensionPointIdentifier=com.apple.system_"
       "extension.endpoint_security.extension-point"},
  };
  auto opener = std::make_shared<appkit::RecordingWorkspaceOpener>();
  appkit::WorkspaceOpener::setCurrent(opener);
  std::vector<std::string> expected;
  for (const auto& [pane, address] : rows) {
    mosaicore::open(pane);
    expected.push_back(address);
  }
  appkit::WorkspaceOpener::setCurrent(nullptr);
  std::vector<std::string> opened;
  for (const auto& url : opener->openedURLs()) opened.push_back(url.absoluteString());
  EXPECT_EQ(opened, expected);
}

struct Watcher : modulekit::TEVWatching {};
struct Other : modulekit::BackgroundServiceProtocol {};

TEST(TEVAccessorTest, AnswersOnlyAConformingService) {
  auto registry = std::make_shared<applicationstatustest::Registry>();
  EXPECT_EQ(modulekit::tev(registry), nullptr);
  registry->register_(std::make_shared<Other>(), "com.ko.TEV");
  EXPECT_EQ(modulekit::tev(registry), nullptr);
  auto watcher = std::make_shared<Watcher>();
  registry->register_(watcher, "com.ko.TEV");
  EXPECT_EQ(modulekit::tev(registry), watcher);
}

}  // namespace
