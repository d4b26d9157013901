// Numbered commands with handlers and update rules, routed along a chain of command targets.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <vector>

namespace workbench {

// What an update rule decides for one command: enabled and, when the rule says so, checked.
class CommandUpdate {
public:
    explicit CommandUpdate(unsigned id) : id_(id) {}

    unsigned id() const { return id_; }
    void enable(bool on = true) {
        enabled_ = on;
        enableChanged_ = true;
    }
    void setCheck(bool on = true) {
        checked_ = on;
        checkChanged_ = true;
    }
    bool enabled() const { return enabled_; }
    bool checked() const { return checked_; }
    bool enableChanged() const { return enableChanged_; }
    bool checkChanged() const { return checkChanged_; }

private:
    unsigned id_;
    bool enabled_ = true;
    bool checked_ = false;
    bool enableChanged_ = false;
    bool checkChanged_ = false;
};

using CommandHandler = std::function<void(unsigned id)>;
using UpdateRule = std::function<void(CommandUpdate&)>;

// The commands one target (a view, document, frame or the application) handles and the update
// rules it has. Ranges are searched in the order they were added; the first match counts.
class CommandMap {
public:
    void onCommand(unsigned id, CommandHandler handler) { onCommand(id, id, std::move(handler)); }
    void onCommand(unsigned first, unsigned last, CommandHandler handler);
    void onUpdate(unsigned id, UpdateRule rule) { onUpdate(id, id, std::move(rule)); }
    void onUpdate(unsigned first, unsigned last, UpdateRule rule);

    bool handles(unsigned id) const;
    bool hasRule(unsigned id) const;
    // Runs the handler; false when this map has none for the id.
    bool run(unsigned id) const;
    // Applies the rule; false when this map has none for the id.
    bool update(CommandUpdate& update) const;

private:
    struct HandlerEntry {
        unsigned first, last;
        CommandHandler handler;
    };
    struct RuleEntry {
        unsigned first, last;
        UpdateRule rule;
    };
    std::vector<HandlerEntry> handlers_;
    std::vector<RuleEntry> rules_;
};

struct CommandState {
    bool enabled = false;
    bool checked = false;
    bool checkSet = false;  // the rule set the check mark (checked or not)
};

// A chain in routing order: the active view, its document, the child frame, the application,
// the main frame. Null entries are skipped.
using CommandChain = std::span<const CommandMap* const>;

// The first target with a rule decides. A rule that leaves the enabled state alone, or no rule
// at all, leaves the command enabled exactly when some target of the chain handles it.
CommandState updateCommand(CommandChain chain, unsigned id);

// Runs the first handler along the chain; false when nobody handles the command.
bool runCommand(CommandChain chain, unsigned id);

// The targets a command can reach. With an active child window the order is its view, the
// view's document, the child frame, the application, then the main frame; with none, the main
// frame comes before the application (so the main frame's rule decides then).
struct RoutingTargets {
    const CommandMap* view = nullptr;
    const CommandMap* document = nullptr;
    const CommandMap* childFrame = nullptr;
    const CommandMap* application = nullptr;
    const CommandMap* mainFrame = nullptr;
};
std::array<const CommandMap*, 5> routingChain(const RoutingTargets& targets);

}  // namespace workbench
