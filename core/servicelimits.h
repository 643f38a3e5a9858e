#pragma once

#include <QtGlobal>

// How much the launcher takes from a service and how long it waits for it, all in one place:
// the body cap of every request (a faulty or hostile server never fills memory or the disk
// past it), shared with the files that keep an answer; the times every request ends by
// (ServiceRequest::shippedTiming() makes them the Timing of each kind of request, which every
// object that sends requests starts with); and what an update archive may unpack to. A request
// and the file of one document can never disagree, and no road waits longer than it says here.
namespace ServiceLimits {

constexpr qint64 kKiB = 1024;
constexpr qint64 kMiB = 1024 * kKiB;
constexpr qint64 kGiB = 1024 * kMiB;

// --- How long ---

// Silence after which a request is given up; every byte that arrives starts it again. Alone it
// would never end a service that drips a byte every few seconds: the deadline and the
// low-speed limit below do.
constexpr int kModApiIdleTimeout = 15000; // the mod engine's API answers and manifests
constexpr int kModArchiveIdleTimeout = 30000; // mod and compatibility-patch archives
constexpr int kUpdateIdleTimeout = 5000; // everything of the update service
constexpr int kTranslationIdleTimeout = 10000; // the public translation services

// A small document (update numbers, change logs, the catalog, the updates feed, statistics,
// details, manifests, compatibility answers, translations) is a few megabytes at most: it
// ends this long after it was sent, however steadily it trickles. The start-up waits for
// such documents, and a change-log rendering for its translations.
constexpr int kDocumentDeadline = 30000;

// The mod windows' own reads (icons, screenshots, comments, file lists) are given less: a
// window shows what came within this time, silence and slow bodies alike.
constexpr int kModWindowLimit = 15000;

// The main window's start-up gate opens this long after the window was made, whatever the
// update service and the mod service do (their requests may take several deadlines in a row,
// server after server); what they answer later still reaches the window.
constexpr int kStartupGateDeadline = 60000;

// An archive (a game patch, a launcher update, a mod) may take as long as it needs on a slow
// line, but not forever: it ends when fewer than this many bytes arrived in this many
// milliseconds.
constexpr qint64 kLowSpeedBytes = kKiB;
constexpr int kLowSpeedWindow = 30000;

// --- How much: the mod service ---

constexpr qint64 kCatalog = 32 * kMiB; // the catalog answer and catalog.json
constexpr qint64 kStats = 8 * kMiB;
constexpr qint64 kDetail = 1 * kMiB;
constexpr qint64 kUpdates = 4 * kMiB; // the updates answer and updates.json
constexpr qint64 kManifest = 8 * kMiB; // mod and compatibility-patch manifests
constexpr qint64 kCompatibility = 1 * kMiB; // the compatibility query's answer
constexpr qint64 kModArchive = 500 * kMiB; // mod and compatibility-patch archives

// The mod windows' reads: a table icon, a screenshot, a page of comments, a file list.
constexpr qint64 kIcon = 2 * kMiB;
constexpr qint64 kImage = 12 * kMiB;
constexpr qint64 kCommentPage = 4 * kMiB;
constexpr qint64 kFileList = 8 * kMiB;

// --- How much: the update service and the translation services ---

// A change-log number or document, held in memory whole until it ends.
constexpr qint64 kUpdateDocument = 16 * kMiB;
// A game-patch or launcher archive streamed into a file: no more than the length its answer
// announces, and never more than this, announced or not.
constexpr qint64 kUpdateArchive = 4 * kGiB;
// The reply to one chunk of a translation: a few kilobytes of JSON for at most 5000 characters.
constexpr qint64 kTranslationReply = 1 * kMiB;

// --- What an update archive may unpack to ---

// What its application takes from the game folder's disk (UpdateArchive::spaceNeed: the
// unpacked files, the backup of the files it replaces, the new copies) may be no more than the
// free space less this margin: the journal, a file being saved, and the system itself go on
// needing some. A small disk still takes a small patch.
constexpr qint64 kUnpackFreeSpaceMargin = 32 * kMiB;
// Beyond kUnpackRatioFloor they may inflate to at most this many times the archive's own
// size: real patches compress a few times; a bomb a thousand times.
constexpr qint64 kUnpackRatio = 100;
constexpr qint64 kUnpackRatioFloor = 64 * kMiB;

} // namespace ServiceLimits
