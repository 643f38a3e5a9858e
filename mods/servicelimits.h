#pragma once

#include <QtGlobal>

// How much the engine takes from the mod service and how long it waits for it: the body cap
// of each request (a faulty or hostile server never fills memory or the disk past it), shared
// with the files that keep an answer, and the idle time-outs. One place, so that the request
// and the file of one document can never disagree.
namespace ServiceLimits {

constexpr qint64 kMiB = 1024 * 1024;

constexpr qint64 kCatalog = 32 * kMiB; // the catalog answer and catalog.json
constexpr qint64 kStats = 8 * kMiB;
constexpr qint64 kDetail = 1 * kMiB;
constexpr qint64 kUpdates = 4 * kMiB; // the updates answer and updates.json
constexpr qint64 kManifest = 8 * kMiB; // mod and compatibility-patch manifests
constexpr qint64 kCompatibility = 1 * kMiB; // the compatibility query's answer
constexpr qint64 kArchive = 500 * kMiB; // mod and compatibility-patch archives

// Silence after which a request is given up: API answers and manifests, and archives.
constexpr int kApiIdleTimeout = 15000;
constexpr int kArchiveIdleTimeout = 30000;

} // namespace ServiceLimits
