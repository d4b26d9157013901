// The SP-log lines of the list members of the command class family: their input lines after
// the common frame, and the reply each one kept.
#include <algorithm>
#include <cstdio>
#include <string>

#include "commands/dmi2_list_commands.h"
#include "commands/dmi2_log_frame.h"
#include "run/request_block.h"
#include "splog/sp_log.h"

namespace {

const DteRequestBlock& blockOr(const DteRequestBlock* block)
{
    static const DteRequestBlock none;
    return block != nullptr ? *block : none;
}

// The common input lines: the frame's head and a blank line.
void logInputHead(const char* name, const DteRequestBlock* block, const DteConnection* connection)
{
    DteLogInputHead(name, block, connection);
    DteLogBlankLine();
}

// The request-mode line; none for a mode that is not a DMI mode.
void logRequestMode(std::uint32_t mode)
{
    switch (mode) {
    case 0: DteLogLine("  requestMode:      Unique"); break;
    case 1: DteLogLine("  requestMode:      First"); break;
    case 2: DteLogLine("  requestMode:      Next"); break;
    default: break;
    }
}

const char* truth(std::uint32_t flag) { return flag != 0 ? "TRUE" : "FALSE"; }

// The lines DmiListComponents, DmiListComponentsByClass, DmiListGroups and DmiListAttributes
// share.
void logListRequest(const DteRequestBlock& b)
{
    logRequestMode(b.requestMode);
    DteLogFormat("  maxCount:         %u", b.maxCount);
    DteLogFormat("  getPragma:        %s", truth(b.getPragma));
    DteLogFormat("  getDescription:   %s", truth(b.getDescription));
    DteLogFormat("  compId:           0x%X (%u)", b.componentId, b.componentId);
}

// DmiListLanguages and DmiListClassNames.
void logCountAndComponent(const DteRequestBlock& b)
{
    DteLogFormat("  maxCount:  %u", b.maxCount);
    DteLogFormat("  compId:    0x%X (%u)", b.componentId, b.componentId);
}

// A label line and the string's lines under it.
void logLabelledString(const char* label, const DmiString* string)
{
    DteLogLine(label);
    DteLogDmiString(string, 10);
}

void logIdLine(DmiId id) { DteLogFormat("        id:  0x%X (%u)", id, id); }

void logOutputHead(DmiErrorStatus status, const char* header)
{
    DteLogOutputHead(status);
    DteLogLine("  reply:");
    DteLogLine(header);
}

// "  end reply" (always, or only with a reply), then the frame's tail.
void logOutputTail(bool endReply)
{
    if (endReply) {
        DteLogLine("  end reply");
    }
    DteLogOutputTail();
}

void logComponentList(DmiErrorStatus status, const DmiComponentList* reply)
{
    logOutputHead(status, "    [DmiComponentList]");
    if (reply == nullptr) {
        DteLogLine("      Component Count:  0");
        return;
    }
    DteLogFormat("      Component Count:  %d", static_cast<int>(reply->count));
    DteLogBlankLine();
    for (std::uint32_t i = 0; reply->list != nullptr && i < reply->count; ++i) {
        const DmiComponentInfo& c = reply->list[i];
        DteLogLine("      [DmiComponentInfo]");
        logIdLine(c.id);
        logLabelledString("        name:  ", c.name);
        logLabelledString("        pragma:  ", c.pragma);
        logLabelledString("        description:  ", c.description);
        DteLogFormat("        exactMatch:  %s", truth(c.exactMatch));
        DteLogBlankLine();
    }
}

// One Ids line for every key, cut as every log line is; a key list without ids shows none.
void logKeyIds(const DmiAttributeIds* keys)
{
    DteLogLine("        keyList:");
    if (keys == nullptr) {
        DteLogLine("          Count:  0x0");
        DteLogLine("          Ids:    <NULL>");
        return;
    }
    DteLogFormat("          Count:  %d", static_cast<int>(keys->count));
    if (keys->count == 0 || keys->list == nullptr) {
        DteLogLine("          Ids:    <None>");
        return;
    }
    std::string line = "          Ids: ";
    char piece[40];
    for (std::uint32_t i = 0; i < keys->count && line.size() < kDteLogLineMax; ++i) {
        std::snprintf(piece, sizeof piece, i == 0 ? "0x%X (%u)" : ", 0x%X (%u)", keys->list[i], keys->list[i]);
        line += piece;
    }
    DteLogLine(line);
}

const char* storageText(std::uint32_t storage)
{
    switch (storage) {
    case 0: return "        Storage:    COMMON";
    case 1: return "        Storage:    SPECIFIC";
    default: return "        Storage:    UNKNOWN TYPE!";
    }
}

const char* accessText(std::uint32_t access)
{
    switch (access) {
    case 1: return "        Access:     READ-ONLY";
    case 2: return "        Access:     READ-WRITE";
    case 3: return "        Access:     WRITE-ONLY";
    case 4: return "        Access:     UNSUPPORTED";
    default: return "        Access:     !UNKNOWN TYPE!";
    }
}

const char* dataTypeText(std::uint32_t type)
{
    switch (type) {
    case 1: return "        Data Type:  COUNTER";
    case 2: return "        Data Type:  COUNTER64";
    case 3: return "        Data Type:  GAUGE";
    case 5: return "        Data Type:  INTEGER";
    case 6: return "        Data Type:  INTEGER64";
    case 7: return "        Data Type:  OCTETSTRING";
    case 8: return "        Data Type:  DISPLAYSTRING";
    case 11: return "        Data Type:  DATE";
    default: return "        Data Type:  !UNKNOWN TYPE!";
    }
}

void logEnumList(const DmiEnumList* list)
{
    DteLogLine("        enumList:");
    DteLogLine("          [DmiEnumList]");
    if (list == nullptr) {
        DteLogLine("            Count:  0");
    } else {
        DteLogFormat("            Count:  %d", static_cast<int>(list->count));
        for (std::uint32_t i = 0; list->list != nullptr && i < list->count; ++i) {
            const DmiEnumInfo& e = list->list[i];
            const std::uint32_t size = e.name != nullptr && e.name->body != nullptr ? e.name->size : 0;
            DteLogLine("            [DmiEnumInfo]");
            DteLogFormat("              Enum Value:  %u", e.value);
            DteLogLine("              Enum Name:");
            DteLogFormat("                Length:  %u", size);
            DteLogFormat("                String:  %.*s", static_cast<int>(std::min<std::uint32_t>(size, kDteLogLineMax)),
                         size != 0 ? e.name->body : "");
            DteLogBlankLine();
        }
    }
    DteLogLine("        end enumList");
    DteLogBlankLine();
}

}  // namespace

// ---- input ----

void Dmi2ListComponentsCmd::LogInput(const DteRequestBlock* block, const DteConnection* connection) const
{
    logInputHead("DmiListComponents", block, connection);
    logListRequest(blockOr(block));
    DteLogInputTail(IntendedList());
}

void Dmi2ListComponentsByClassCmd::LogInput(const DteRequestBlock* block, const DteConnection* connection) const
{
    const DteRequestBlock& b = blockOr(block);
    logInputHead("DmiListComponentsByClass", block, connection);
    logListRequest(b);
    DteLogLine("  className:  ");
    DteLogDmiString(b.className, 4);
    DteLogLine("  keyList:");
    DteLogAttributeValues(b.keyList, 4);
    DteLogLine("  end keyList");
    DteLogInputTail(IntendedList());
}

void Dmi2ListLanguagesCmd::LogInput(const DteRequestBlock* block, const DteConnection* connection) const
{
    logInputHead("DmiListLanguages", block, connection);
    logCountAndComponent(blockOr(block));
    DteLogInputTail(IntendedList());
}

void Dmi2ListClassNamesCmd::LogInput(const DteRequestBlock* block, const DteConnection* connection) const
{
    logInputHead("DmiListClassNames", block, connection);
    logCountAndComponent(blockOr(block));
    DteLogInputTail(IntendedList());
}

void Dmi2ListGroupsCmd::LogInput(const DteRequestBlock* block, const DteConnection* connection) const
{
    const DteRequestBlock& b = blockOr(block);
    logInputHead("DmiListGroups", block, connection);
    logListRequest(b);
    DteLogFormat("  groupId:          0x%X (%u)", b.groupId, b.groupId);
    DteLogInputTail(IntendedList());
}

void Dmi2ListAttributesCmd::LogInput(const DteRequestBlock* block, const DteConnection* connection) const
{
    const DteRequestBlock& b = blockOr(block);
    logInputHead("DmiListAttributes", block, connection);
    logListRequest(b);
    DteLogFormat("  groupId:          0x%X (%u)", b.groupId, b.groupId);
    DteLogFormat("  attributeId:      0x%X (%u)", b.attributeId, b.attributeId);
    DteLogInputTail(IntendedList());
}

// ---- output ----

void Dmi2ListComponentsCmd::LogOutput() const
{
    logComponentList(status, reply);
    logOutputTail(true);
}

void Dmi2ListComponentsByClassCmd::LogOutput() const
{
    logComponentList(status, reply);
    logOutputTail(reply != nullptr);
}

void Dmi2ListLanguagesCmd::LogOutput() const
{
    logOutputHead(status, "    [DmiStringList]");
    if (reply != nullptr) {
        DteLogFormat("      Language Count:  %u", reply->count);
        DteLogBlankLine();
        for (std::uint32_t i = 0; reply->list != nullptr && i < reply->count; ++i) {
            DteLogLine("      [DmiString]");
            logLabelledString("        Language Name:  ", reply->list[i]);
            DteLogBlankLine();
        }
    } else {
        DteLogLine("      Language Count:  0");
    }
    logOutputTail(reply != nullptr);
}

void Dmi2ListClassNamesCmd::LogOutput() const
{
    logOutputHead(status, "    [DmiClassNameList]");
    if (reply != nullptr) {
        DteLogFormat("      ClassName Count:  %u", reply->count);
        DteLogBlankLine();
        for (std::uint32_t i = 0; reply->list != nullptr && i < reply->count; ++i) {
            DteLogLine("      [DmiClassNameInfo]");
            logIdLine(reply->list[i].id);
            logLabelledString("        className:  ", reply->list[i].className);
            DteLogBlankLine();
        }
    } else {
        DteLogLine("      ClassName Count:  0");
    }
    logOutputTail(reply != nullptr);
}

void Dmi2ListGroupsCmd::LogOutput() const
{
    logOutputHead(status, "    [DmiGroupList]");
    if (reply != nullptr) {
        DteLogFormat("      Group Count:  %u", reply->count);
        DteLogBlankLine();
        for (std::uint32_t i = 0; reply->list != nullptr && i < reply->count; ++i) {
            const DmiGroupInfo& g = reply->list[i];
            DteLogLine("      [DmiGroupInfo]");
            logIdLine(g.id);
            logLabelledString("        name:  ", g.name);
            logLabelledString("        pragma:  ", g.pragma);
            logLabelledString("        className:  ", g.className);
            logLabelledString("        description:  ", g.description);
            logKeyIds(g.keyList);
            DteLogBlankLine();
        }
    } else {
        DteLogLine("      Group Count:  0");
    }
    logOutputTail(true);
}

void Dmi2ListAttributesCmd::LogOutput() const
{
    logOutputHead(status, "    [DmiAttributeList]");
    if (reply != nullptr) {
        DteLogFormat("      Attribute Count:  %u", reply->count);
        DteLogBlankLine();
        for (std::uint32_t i = 0; reply->list != nullptr && i < reply->count; ++i) {
            const DmiAttributeInfo& a = reply->list[i];
            DteLogLine("      [DmiAttributeInfo]");
            logIdLine(a.id);
            logLabelledString("        name:  ", a.name);
            logLabelledString("        pragma:  ", a.pragma);
            logLabelledString("        description:  ", a.description);
            DteLogLine(storageText(a.storage));
            DteLogLine(accessText(a.access));
            DteLogLine(dataTypeText(a.type));
            DteLogFormat("        maxSize:    0x%X", a.maxSize);
            logEnumList(a.enumList);
        }
    } else {
        DteLogLine("      Attribute Count:  0");
    }
    logOutputTail(true);
}
