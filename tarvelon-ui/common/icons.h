// Icons of applications, render-farm nodes, cloud vendors and operating
// systems, from the toolkit's resources (tarvelon-ui/resources). The cached
// icons hold a single 16 x 16 pixmap; their caches fill on first use and
// never shrink. GUI thread only (the caches have no lock).
#pragma once

#include <QIcon>
#include <QString>
#include <cstdint>

struct HLV_CONTAINER;

// The resource path of an application's icon; ":/icons/question.png" for an
// id without one (40 Katana included).
QString uiApplicationIconPath(uint32_t applicationId);
// That icon at 16 x 16, cached per id.
QIcon uiApplicationIcon(uint32_t applicationId);
// The id of a display name (letter case ignored), 0 when unknown.
uint32_t uiApplicationId(const QString& displayName);
// The display name of an id ("Unknown" above 40).
QString uiApplicationName(uint32_t applicationId);

// Peer types 1 peer, 2 master, 3 slave, 4 client; an empty icon otherwise.
QIcon uiPeerTypeIcon(uint32_t peerType);
// The 16 x 16 peer-type icon of a node's type, cached per type.
QIcon uiNodeTypeIcon(HLV_CONTAINER* node);
// Vendors 1 Azure, 2 AWS, 3 Google; an empty icon otherwise.
QIcon uiCloudVendorIcon(uint32_t vendor);
// The 16 x 16 icon of the node's OS name (letter case ignored), cached per
// OS code: the first name seen for a code decides that code's icon.
QIcon uiOsIcon(HLV_CONTAINER* node);
