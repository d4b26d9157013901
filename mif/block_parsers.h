// The block parsers of a MIF text: component, path, group, key, attribute, enumeration, table.
// Each starts with its block's Start statement consumed and ends after its End statement; they
// build the component model (model.h) and report every fault as a message.
#pragma once

#include <cstdint>
#include <string>

#include "model.h"
#include "parser.h"

void MifParseComponent();
void MifParsePath();
void MifParseGroup();
void MifParseKey(MifGroup& group);
void MifCheckClassString(const MifMatchEntry& classToken, const std::string& className,
                         std::uint32_t id);
void MifParseAttribute(MifGroup& group);
// At component level (holder none) the enumeration joins the model's list; inline it joins the
// attribute whose Type statement holds it. Returns the accepted enumeration, or none.
MifEnum* MifParseEnum(MifGroup* owner, std::uint32_t attributeId, MifAttribute* holder);
void MifParseTable();
void MifParseTableRows(MifTable& table);

// 1 when a path of that name exists and, when an environment name ("DOS" ... "WIN32") is
// given, that environment was given for it.
int MifPathExists(const std::string& name, const char* environmentName);
