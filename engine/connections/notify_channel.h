// The operations that post on the notification channels (the subscription calls are public in
// engine/dte_channels.h). Each returns 0 without allocating anything when its channel is empty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/dte_channels.h"
#include "engine/dte_types.h"

struct DteConnection;

// Channel 1.
std::uint32_t DtePostProgress(std::uint16_t kind, std::int32_t value);
std::uint32_t DtePostInfoText(DteStatus code);
std::uint32_t DtePostAnalysedCount(std::uint32_t count);
std::uint32_t DtePostExecutedCount(std::uint32_t count);

// Channel 2.
std::uint16_t DtePostBrowserUpdate(const DteConnection* connection, std::uint16_t database, std::uint16_t kind,
                                   std::uint32_t componentId, std::uint32_t groupId);
std::uint16_t DtePostComponentAdded(const DteConnection* connection, std::uint16_t database, std::uint32_t componentId);
std::uint16_t DtePostComponentRemoved(const DteConnection* connection, std::uint16_t database,
                                      std::uint32_t componentId);
std::uint16_t DtePostGroupAdded(const DteConnection* connection, std::uint16_t database, std::uint32_t componentId,
                                std::uint32_t groupId);
std::uint16_t DtePostGroupDeleted(const DteConnection* connection, std::uint16_t database, std::uint32_t componentId,
                                  std::uint32_t groupId);

// Channel 3: 0 when not subscribed; else 1 (also when the line could not be copied and nothing
// was posted).
std::uint16_t DtePostEventLine(const char* text);
// The same for a line already made (moved into the post, not copied).
std::uint16_t DtePostEventLine(std::string&& line);
// The lines of one account, moved into one post under one hold of the channel: all of them
// reach the sink that is subscribed when it is called, in order, or none do.
std::uint16_t DtePostEventLines(std::vector<std::string>&& lines);
// Channel 4: 0 when not subscribed; else the sink has copied the line and 1 is returned.
std::uint16_t DteSendMonitorLine(const char* text);
// Channel 5.
std::uint32_t DtePostTelCompleted();
