/*
 * Turns the interface's plain page and topic numbers into the launcher's types and passes the
 * link's channel along when attaching or opening.
 */
#include "App/Win32/ConfigWindowLink.h"

#include "ConfigWindow/Win32/ConfigWindowLauncher.h"

namespace vn::app {
namespace {

// Numbers without a case, such as 0 or 3, give None.
ConfigWindowPage PageOf(int page) {
    switch (page) {
    case 1: return ConfigWindowPage::GestureProfiles;
    case 2: return ConfigWindowPage::Welcome;
    default: return ConfigWindowPage::None;
    }
}

}  // namespace

void ConfigWindowLink::AttachConfigWindow(WindowHandle configWindow) {
    (void)vn::app::AttachConfigWindow(channel_, static_cast<HWND>(configWindow));
}

bool ConfigWindowLink::OpenConfigWindow(int page) { return vn::app::OpenConfigWindow(channel_, PageOf(page)); }

void ConfigWindowLink::ShowConfigHelp(int topic) {
    vn::app::ShowConfigHelp(topic == 1 ? ConfigHelpTopic::Script : ConfigHelpTopic::Home);
}

}  // namespace vn::app
