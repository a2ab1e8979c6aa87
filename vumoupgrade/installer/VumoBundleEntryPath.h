#pragma once

#include <vumo_upgrade/VumoOnlineVersionInfo.h>

#include <QString>

// Where a file-list entry lives inside a bundle. The list comes from the network, so an entry whose
// folder climbs out with ".." or whose name is not a plain file name never names a path.
namespace VumoBundleEntryPath {

// True when folder (either separator) and name stay inside the bundle root.
bool staysInside(const Vumo::Upgrade::VumoOnlineVersionInfo &entry);

// "/folder/name" with backslashes turned into "/", or "/name" for the bundle root.
QString relativePath(const Vumo::Upgrade::VumoOnlineVersionInfo &entry);

} // namespace VumoBundleEntryPath
