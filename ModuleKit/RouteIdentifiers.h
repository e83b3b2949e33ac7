#pragma once

// The vocabulary every module shares to address screens and windows: the route of every screen the
// application can ask for, the special routes of the navigators, the keys of the context dictionaries
// that travel with a navigation request, and the identifiers of the navigator windows. A route is an
// opaque key compared exactly; the "/" and "." inside the strings only group them for people.

#include <string>

#include "ModuleKit/NavigationContext.h"

namespace modulekit {

namespace Route {

namespace MainModule {
inline const std::string FeedbackForm = "Feedback/Form";
}  // namespace MainModule

namespace Statistics {
inline const std::string Main = "Statistics/Main";
inline const std::string MailShield = "Statistics/MailShield";
inline const std::string WeeklySummary = "Statistics/WeeklySummary";
}  // namespace Statistics

namespace Dashboard {
inline const std::string Home = "Dashboard/Home";
inline const std::string DashboardContent = "Dashboard/DashboardContent";
inline const std::string Explore = "Dashboard/Explore";
inline const std::string QuickActions = "Dashboard/QuickActions";
inline const std::string Dashboard = "Dashboard/Dashboard";
inline const std::string Security = "Dashboard/Security";
inline const std::string Performance = "Dashboard/Performance";
inline const std::string Privacy = "Dashboard/Privacy";
inline const std::string Identity = "Dashboard/Identity";
inline const std::string Family = "Dashboard/Family";
}  // namespace Dashboard

namespace Scanning {
inline const std::string Scans = "Scans";
inline const std::string Progress = "Scans/Progress";
inline const std::string Results = "Scans/Results";
inline const std::string SmartScan = "Scans/SmartScan";
inline const std::string SmartScanFinish = "Scans/SmartScanFinish";
inline const std::string SmartScanStop = "Scans/SmartScanStop";
}  // namespace Scanning

namespace Events {
inline const std::string Events = "Security/Events";
}  // namespace Events

namespace ReduRare {
inline const std::string ReduRare = "ReduRare";
}  // namespace ReduRare

namespace Quarantine {
inline const std::string Quarantine = "Quarantine";
}  // namespace Quarantine

namespace Ransomware {
inline const std::string Ransomware = "Ransomware";
}  // namespace Ransomware

namespace Airwarden {
inline const std::string Airwarden = "HNS";
}  // namespace Airwarden

namespace Firewall {
inline const std::string Firewall = "FW";
inline const std::string AlreadyOpen = "FW.AlreadyOpen";
inline const std::string MapView = "FW.MapView";
inline const std::string RulesEditor = "RulesEditor";
inline const std::string TrafficHistory = "TrafficHistory";
}  // namespace Firewall

namespace Preferences {
inline const std::string Preferences = "Preferences/Preferences";
inline const std::string General = "Preferences/General";
inline const std::string FileShield = "Preferences/Shields/FS";
inline const std::string WebShield = "Preferences/Shields/WS";
inline const std::string Firewall = "Preferences/Firewall";
inline const std::string Quarantine = "Preferences/Quarantine";
inline const std::string Scans = "Preferences/Scans";
}  // namespace Preferences

namespace Notifications {
inline const std::string NotificationCenter = "Notifications/NotificationCenter";
}  // namespace Notifications

namespace DuplicateFinder {
inline const std::string Scanning = "DuplicateFinder/Scanning";
}  // namespace DuplicateFinder

namespace IPMChangelog {
// Spelled with the letters I, M, P in this order; the change-log module maps exactly this string.
inline const std::string Changelog = "IMPStuff.Changelog";
}  // namespace IPMChangelog

namespace StartupManager {
inline const std::string Search = "StartupManager/Search";
}  // namespace StartupManager

namespace DiskCleaner {
inline const std::string DiskCleaner = "DiskCleaner";
}  // namespace DiskCleaner

// The fallback screens of the framework's navigators.
namespace UnknownRoute {
inline const std::string Onboarding = "UnknownRoute/Onboarding";
inline const std::string About = "UnknownRoute/About";
inline const std::string Preferences = "UnknownRoute/Preferences";
inline const std::string Feedback = "UnknownRoute/Feedback";
inline const std::string Dummy = "UnknownRoute/Dummy";
}  // namespace UnknownRoute

// Whatever the framework's navigators show now.
namespace CurrentRoute {
inline const std::string Onboarding = "CurrentRoute/Onboarding";
inline const std::string About = "CurrentRoute/About";
inline const std::string Preferences = "CurrentRoute/Preferences";
inline const std::string Feedback = "CurrentRoute/Feedback";
inline const std::string Dummy = "CurrentRoute/Dummy";
}  // namespace CurrentRoute

namespace ScanningContextKeys {
inline const std::string ScanResult = "Scanning.ScanResult";
inline const std::string ScanModel = "Scanning.ScanModel";
inline const std::string SmartScanResult = "Scanning.SmartScanResult";
inline const std::string SmartScanUnresolved = "Scanning.SmartScanUnresolved";
}  // namespace ScanningContextKeys

namespace PreferencesContextKeys {
inline const std::string ShowSection = "PreferencesContextKeys/ShowSection";
inline const std::string Title = "PreferencesContextKeys/Title";
}  // namespace PreferencesContextKeys

namespace DuplicateFinderContextKeys {
inline const std::string ParamsKey = "DF.ParamsKey";
}  // namespace DuplicateFinderContextKeys

}  // namespace Route

namespace NavigationContextLoginCreateAccountKey {
inline const std::string useLogin = "LoginOrCreateAccount.useLogin";
}  // namespace NavigationContextLoginCreateAccountKey

namespace NavigationContextKeys {
inline const std::string weeklySummaryFeatures = "WeeklySummary.features";
}  // namespace NavigationContextKeys

// The framework's navigator windows, beside the module host's main navigator.
namespace NavigatorID {
inline const std::string AboutAlert = "com.ko.navigator.about";
inline const std::string Preferences = "com.ko.navigator.preferences";
inline const std::string Feedback = "com.ko.navigator.feedback";
inline const std::string Simulator = "com.ko.navigator.simulator";
inline const std::string RansomwareAlert = "com.ko.navigator.alert.ransomware";
inline const std::string ShieldAlert = "com.ko.navigator.alert.shield";
inline const std::string FirewallAlert = "com.ko.navigator.alert.firewall";
inline const std::string Onboarding = "com.ko.navigator.onboarding";
// Not of the "com.ko.navigator." family.
inline const std::string IPMExtras = "Simulator/IPMExtras";
inline const std::string StatusMenu = "com.ko.navigator.statusmenu";
}  // namespace NavigatorID

}  // namespace modulekit
