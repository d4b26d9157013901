// The event types of the window layer and its registered message numbers.
#include "workbench/shell_events.h"

#include "resources/string_table.h"
#include "workbench/shell_support.h"

namespace workbench {

QEvent::Type shellMessageEventType() {
    // registerEventType gives a new number per call; the static keeps sender and receiver on the
    // same one.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QEvent::Type commandEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

unsigned updateToolbarMessage() {
    return registerMessage(resources::loadString(resources::sid::kUpdateToolbarMsg));
}

unsigned browserUpdateMessage() {
    return registerMessage(resources::loadString(resources::sid::kBrowserUpdateMsg));
}

}  // namespace workbench
