#pragma once

#include <string>
#include <vector>

namespace sim {

enum class TrackingPath { Delivery, Return };

struct AwbEventDef
{
    const char* id;
    const char* name;
    bool atDestination;
};

struct OrderEventDef
{
    int id;
    const char* nameRo;
    const char* nameEn;
};

// The events an AWB goes through, oldest first.
const std::vector<AwbEventDef>& awbEvents(TrackingPath path);

// Pending, accepted, picked up: the normal life of a pickup order, oldest first.
const std::vector<OrderEventDef>& orderEvents();
const OrderEventDef& orderCancelledEvent();

// A recipient whose name asks for it gets the return path unless a path is forced.
TrackingPath pathForRecipient(const std::string& recipientName);

bool parseTrackingPath(const std::string& text, TrackingPath& path);
const char* trackingPathName(TrackingPath path);

} // namespace sim
