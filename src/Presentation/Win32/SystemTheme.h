#pragma once
namespace vn::app {
// True when the current user's "AppsUseLightTheme" is non-zero or cannot be read; false only for 0.
bool SystemAppsUseLightTheme();
}  // namespace vn::app
