// File-dialog filters, written as the resource strings hold them ("Name|*.ext;*.ex2||") and
// turned into the form Qt's file dialogs read ("Name (*.ext *.ex2)").
#pragma once

#include <string>
#include <string_view>

namespace workbench {

// Pairs of name and patterns separated by '|', ended by an empty pair; blanks around a name are
// dropped. An empty filter gives an empty text.
std::string qtFileFilter(std::string_view resourceFilter);

}  // namespace workbench
