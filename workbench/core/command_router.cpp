// Command maps with their handlers and update rules, and the routing of a command along the
// chain of command targets.
#include "workbench/command_router.h"

namespace workbench {

// Both ends of the range belong to it. Entries are searched in the order they were added, so an
// earlier one hides a later overlap.
void CommandMap::onCommand(unsigned first, unsigned last, CommandHandler handler) {
    handlers_.push_back({first, last, std::move(handler)});
}

void CommandMap::onUpdate(unsigned first, unsigned last, UpdateRule rule) {
    rules_.push_back({first, last, std::move(rule)});
}

bool CommandMap::handles(unsigned id) const {
    for (const auto& h : handlers_) {
        if (id >= h.first && id <= h.last) return true;
    }
    return false;
}

bool CommandMap::hasRule(unsigned id) const {
    for (const auto& r : rules_) {
        if (id >= r.first && id <= r.last) return true;
    }
    return false;
}

bool CommandMap::run(unsigned id) const {
    for (const auto& h : handlers_) {
        if (id >= h.first && id <= h.last) {
            // An empty handler still claims the id, so the search stops here.
            if (h.handler) h.handler(id);
            return true;
        }
    }
    return false;
}

bool CommandMap::update(CommandUpdate& update) const {
    for (const auto& r : rules_) {
        if (update.id() >= r.first && update.id() <= r.last) {
            if (r.rule) r.rule(update);
            return true;
        }
    }
    return false;
}

CommandState updateCommand(CommandChain chain, unsigned id) {
    CommandUpdate update(id);
    for (const CommandMap* target : chain) {
        if (target && target->update(update)) break;
    }
    CommandState state;
    state.checkSet = update.checkChanged();
    state.checked = update.checkChanged() && update.checked();
    // A rule that set only the check mark leaves this open; the command is then enabled if some
    // map in the chain handles it.
    if (update.enableChanged()) {
        state.enabled = update.enabled();
    } else {
        for (const CommandMap* target : chain) {
            if (target && target->handles(id)) {
                state.enabled = true;
                break;
            }
        }
    }
    return state;
}

bool runCommand(CommandChain chain, unsigned id) {
    for (const CommandMap* target : chain) {
        if (target && target->run(id)) return true;
    }
    return false;
}

std::array<const CommandMap*, 5> routingChain(const RoutingTargets& t) {
    if (t.childFrame) return {t.view, t.document, t.childFrame, t.application, t.mainFrame};
    return {t.mainFrame, t.application, nullptr, nullptr, nullptr};
}

}  // namespace workbench
