// Menus of the main window: resource 2 with no child window open, 3-6 per kind of child window.
#pragma once

#include <string_view>
#include <vector>

namespace resources {

// One item: a command (id != 0), a separator (id 0, empty text, no popup) or a popup.
struct MenuItemDef {
    std::string_view text;
    unsigned id = 0;
    std::vector<MenuItemDef> popup;

    bool isSeparator() const { return id == 0 && text.empty() && popup.empty(); }
    bool isPopup() const { return !popup.empty(); }
};

// The menu bar of a resource id (2-6): its popups in order. Empty for an unknown id.
const std::vector<MenuItemDef>& menuResource(unsigned id);

}  // namespace resources
