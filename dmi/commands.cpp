// The 23 management commands: each sends its arguments, waits for its reply and hands the
// decoded outputs to the caller.
#include "alloc.h"
#include "client_state.h"
#include "dmi/dmilink.h"

#include <cstdlib>

using dmi::wire::Command;
using dmi::wire::Reader;
using dmi::wire::Writer;
namespace client = dmi::client;
namespace mem = dmi::mem;

namespace {

// Answered when a reply arrived but could not be decoded, as opposed to a status reported by the
// transport or the SP.
constexpr DmiErrorStatus kBadReply = DMIERR_RPC_GENERAL_FAILURE;

// The commands call this before sending, so an early return from run leaves the caller with null
// and not with a stale pointer it might free.
template <typename T>
void clearOut(T** out) {
    if (out != nullptr) *out = nullptr;
}

// Gives a decoded output to the caller, or frees it when the caller asked for none.
template <typename T, typename Free>
void give(T** out, T* value, Free freeFn) {
    if (out != nullptr)
        *out = value;
    else
        freeFn(value);
}

// A decoder of one output: reads it and gives it to the caller.
template <typename T, typename Free>
auto decodeInto(T** out, T* (Reader::*read)(), Free freeFn) {
    // Captures by value because the returned lambda outlives this function's parameters. `out` is
    // touched only after the read succeeded, so after a failed decode it still holds the null that
    // clearOut put there.
    return [out, read, freeFn](Reader& r) {
        T* value = (r.*read)();
        if (r.failed()) return false;
        give(out, value, freeFn);
        return true;
    };
}

// Sends the command; on success `decode` reads the outputs after the status. A reply that does
// not decode frees what was read and answers kBadReply.
template <typename Args, typename Decode>
DmiErrorStatus run(DmiHandle handle, Command command, Args args, Decode decode) {
    // Statuses come from three places, in this order: roundTrip (unknown handle or transport
    // trouble, with no reply to read), the decoding of the reply, and last the SP's own status
    // from the first field. The argument and decoder lambdas may capture the caller's locals by
    // reference because they are used only before run returns.
    std::vector<std::uint8_t> payload;
    const DmiErrorStatus transport = client::roundTrip(handle, command, args, payload);
    if (transport != 0) return transport;
    Reader r(payload.data(), payload.size());
    const DmiErrorStatus status = r.u32();
    if (r.failed()) return kBadReply;
    // Runs whatever the status is, so a reply with a non-zero status must still carry its output
    // fields, and the caller can receive outputs together with an error. If they do not decode,
    // kBadReply replaces the SP's status.
    if (!decode(r)) return kBadReply;
    return status;
}

auto noArgs = [](Writer&) {};

// Arguments that are u32 words only (modes, counts, booleans and ids), in call order.
auto words(std::initializer_list<std::uint32_t> list) {
    return [values = std::vector<std::uint32_t>(list)](Writer& w) {
        for (std::uint32_t v : values) w.u32(v);
    };
}
auto noOutputs = [](Reader& r) { return !r.failed(); };

void freeUnion(DmiDataUnion* u) { mem::freeUnion(u); }

}  // namespace

extern "C" {

// Uses the endpoint set by OpenConnection, or the local one when none is set. The choice is made
// at this moment: sessions already registered stay on their own links when the current connection
// changes later.
DmiErrorStatus DmiRegister(DmiHandle* handle) {
    std::optional<dmi::Endpoint> where = client::current();
    return client::registerAt(where ? *where : client::localEndpoint(), handle);
}

DmiErrorStatus DmiUnregister(DmiHandle handle) {
    const DmiErrorStatus status = run(handle, Command::Unregister, noArgs, noOutputs);
    // The session is dropped for every other result, a transport failure or a bad reply included,
    // so the handle is dead afterwards even if the SP never answered. When the lookup itself found
    // no session, there is nothing to remove.
    if (status != DMIERR_ILLEGAL_HANDLE) client::removeSession(handle);
    return status;
}

DmiErrorStatus DmiGetVersion(DmiHandle handle, DmiString** dmiSpecLevel, DmiString** description,
                             DmiFileTypeList** fileTypes) {
    clearOut(dmiSpecLevel);
    clearOut(description);
    clearOut(fileTypes);
    return run(handle, Command::GetVersion, noArgs, [&](Reader& r) {
        // All three fields are read before the one check, and nothing is handed over until it
        // passes. The caller therefore gets the whole set or none of it, and a partial read is
        // freed here.
        DmiString* spec = r.string();
        DmiString* desc = r.string();
        DmiFileTypeList* types = r.fileTypeList();
        if (r.failed()) {
            mem::freeString(spec);
            mem::freeString(desc);
            mem::freeFileTypeList(types);
            return false;
        }
        give(dmiSpecLevel, spec, mem::freeString);
        give(description, desc, mem::freeString);
        give(fileTypes, types, mem::freeFileTypeList);
        return true;
    });
}

DmiErrorStatus DmiGetConfig(DmiHandle handle, DmiString** language) {
    clearOut(language);
    return run(handle, Command::GetConfig, noArgs, [&](Reader& r) {
        DmiString* lang = r.string();
        // As the only output, the string is given away just once the read is known to be good;
        // until then `language` keeps the null set above.
        if (r.failed()) return false;
        give(language, lang, mem::freeString);
        return true;
    });
}

// Has no output pointers, so there is nothing to clear first; the result is the returned status
// alone.
DmiErrorStatus DmiSetConfig(DmiHandle handle, DmiString* language) {
    return run(handle, Command::SetConfig, [&](Writer& w) { w.string(language); }, noOutputs);
}

DmiErrorStatus DmiListComponents(DmiHandle handle, uint32_t requestMode, DmiUnsigned maxCount,
                                 DmiBoolean getPragma, DmiBoolean getDescription, DmiId compId,
                                 DmiComponentList** reply) {
    clearOut(reply);
    return run(
        handle, Command::ListComponents,
        words({requestMode, maxCount, getPragma, getDescription, compId}),
        decodeInto(reply, &Reader::componentList, mem::freeComponentList));
}

DmiErrorStatus DmiListComponentsByClass(DmiHandle handle, uint32_t requestMode,
                                        DmiUnsigned maxCount, DmiBoolean getPragma,
                                        DmiBoolean getDescription, DmiId compId,
                                        DmiString* className, DmiAttributeValues* keyList,
                                        DmiComponentList** reply) {
    clearOut(reply);
    return run(
        handle, Command::ListComponentsByClass,
        [&](Writer& w) {
            // The first five fields repeat the ListComponents request in the same order; the class
            // name and key list follow them.
            w.u32(requestMode);
            w.u32(maxCount);
            w.u32(getPragma);
            w.u32(getDescription);
            w.u32(compId);
            w.string(className);
            w.attributeValues(keyList);
        },
        decodeInto(reply, &Reader::componentList, mem::freeComponentList));
}

DmiErrorStatus DmiListLanguages(DmiHandle handle, DmiUnsigned maxCount, DmiId compId,
                                DmiStringList** reply) {
    clearOut(reply);
    return run(
        handle, Command::ListLanguages,
        words({maxCount, compId}),
        decodeInto(reply, &Reader::stringList, mem::freeStringList));
}

DmiErrorStatus DmiListClassNames(DmiHandle handle, DmiUnsigned maxCount, DmiId compId,
                                 DmiClassNameList** reply) {
    clearOut(reply);
    return run(
        handle, Command::ListClassNames,
        words({maxCount, compId}),
        decodeInto(reply, &Reader::classNameList, mem::freeClassNameList));
}

DmiErrorStatus DmiListGroups(DmiHandle handle, uint32_t requestMode, DmiUnsigned maxCount,
                             DmiBoolean getPragma, DmiBoolean getDescription, DmiId compId,
                             DmiId groupId, DmiGroupList** reply) {
    clearOut(reply);
    return run(
        handle, Command::ListGroups,
        words({requestMode, maxCount, getPragma, getDescription, compId, groupId}),
        decodeInto(reply, &Reader::groupList, mem::freeGroupList));
}

DmiErrorStatus DmiListAttributes(DmiHandle handle, uint32_t requestMode, DmiUnsigned maxCount,
                                 DmiBoolean getPragma, DmiBoolean getDescription, DmiId compId,
                                 DmiId groupId, DmiId attribId, DmiAttributeList** reply) {
    clearOut(reply);
    return run(
        handle, Command::ListAttributes,
        words({requestMode, maxCount, getPragma, getDescription, compId, groupId, attribId}),
        decodeInto(reply, &Reader::attributeList, mem::freeAttributeList));
}

DmiErrorStatus DmiAddComponent(DmiHandle handle, DmiFileDataList* fileData, DmiId* compId,
                               DmiStringList** errors) {
    // Zeroed up front for the same reason as the pointers: a failed call must not leave an old id
    // that looks like a newly added component.
    if (compId != nullptr) *compId = 0;
    clearOut(errors);
    return run(
        handle, Command::AddComponent, [&](Writer& w) { w.fileDataList(fileData); },
        [&](Reader& r) {
            // The id precedes the error list in the reply, and swapping the two reads would take
            // the start of the list for the id. Both are read before either is stored. The id is
            // passed on even with a non-zero status, so callers should check the status before
            // using it.
            const DmiId id = r.u32();
            DmiStringList* e = r.stringList();
            if (r.failed()) return false;
            if (compId != nullptr) *compId = id;
            give(errors, e, mem::freeStringList);
            return true;
        });
}

DmiErrorStatus DmiAddLanguage(DmiHandle handle, DmiFileDataList* fileData, DmiId compId,
                              DmiStringList** errors) {
    clearOut(errors);
    return run(
        handle, Command::AddLanguage,
        [&](Writer& w) {
            // The file data goes before the component id, although most other requests begin with
            // their ids.
            w.fileDataList(fileData);
            w.u32(compId);
        },
        decodeInto(errors, &Reader::stringList, mem::freeStringList));
}

DmiErrorStatus DmiAddGroup(DmiHandle handle, DmiFileDataList* fileData, DmiId compId,
                           DmiId* groupId, DmiStringList** errors) {
    if (groupId != nullptr) *groupId = 0;
    clearOut(errors);
    return run(
        handle, Command::AddGroup,
        [&](Writer& w) {
            // Same request layout as AddLanguage, but the reply differs: it carries the new
            // group's id ahead of the error list.
            w.fileDataList(fileData);
            w.u32(compId);
        },
        [&](Reader& r) {
            const DmiId id = r.u32();
            DmiStringList* e = r.stringList();
            if (r.failed()) return false;
            if (groupId != nullptr) *groupId = id;
            give(errors, e, mem::freeStringList);
            return true;
        });
}

DmiErrorStatus DmiDeleteComponent(DmiHandle handle, DmiId compId) {
    return run(handle, Command::DeleteComponent, [&](Writer& w) { w.u32(compId); }, noOutputs);
}

DmiErrorStatus DmiDeleteLanguage(DmiHandle handle, DmiString* language, DmiId compId) {
    return run(
        handle, Command::DeleteLanguage,
        [&](Writer& w) {
            // The language comes before the component id, following the parameter order.
            w.string(language);
            w.u32(compId);
        },
        noOutputs);
}

DmiErrorStatus DmiDeleteGroup(DmiHandle handle, DmiId compId, DmiId groupId) {
    return run(
        handle, Command::DeleteGroup,
        words({compId, groupId}),
        noOutputs);
}

DmiErrorStatus DmiAddRow(DmiHandle handle, DmiRowData* rowData) {
    return run(handle, Command::AddRow, [&](Writer& w) { w.rowDataPtr(rowData); }, noOutputs);
}

DmiErrorStatus DmiDeleteRow(DmiHandle handle, DmiRowData* rowData) {
    return run(handle, Command::DeleteRow, [&](Writer& w) { w.rowDataPtr(rowData); }, noOutputs);
}

DmiErrorStatus DmiGetAttribute(DmiHandle handle, DmiId compId, DmiId groupId, DmiId attribId,
                               DmiAttributeValues* keyList, DmiDataUnion** value) {
    // On success the caller owns the union that arrives here; if it passed null, the decoded union
    // is freed instead.
    clearOut(value);
    return run(
        handle, Command::GetAttribute,
        [&](Writer& w) {
            w.u32(compId);
            w.u32(groupId);
            w.u32(attribId);
            w.attributeValues(keyList);
        },
        decodeInto(value, &Reader::unionPtr, freeUnion));
}

DmiErrorStatus DmiGetMultiple(DmiHandle handle, DmiMultiRowRequest* request,
                              DmiMultiRowData** rowData) {
    clearOut(rowData);
    return run(
        handle, Command::GetMultiple, [&](Writer& w) { w.multiRowRequest(request); },
        decodeInto(rowData, &Reader::multiRowData, mem::freeMultiRowData));
}

DmiErrorStatus DmiSetAttribute(DmiHandle handle, DmiId compId, DmiId groupId, DmiId attribId,
                               DmiAttributeValues* keyList, uint32_t setMode,
                               DmiDataUnion* value) {
    return run(
        handle, Command::SetAttribute,
        [&](Writer& w) {
            w.u32(compId);
            w.u32(groupId);
            w.u32(attribId);
            w.attributeValues(keyList);
            // The mode sits between the key list and the value. The first four fields are laid out
            // as in GetAttribute.
            w.u32(setMode);
            w.unionPtr(value);
        },
        noOutputs);
}

DmiErrorStatus DmiSetMultiple(DmiHandle handle, uint32_t setMode, DmiMultiRowData* rowData) {
    return run(
        handle, Command::SetMultiple,
        [&](Writer& w) {
            // Here the mode leads and applies to the whole request, since it is written once ahead
            // of all the rows.
            w.u32(setMode);
            w.multiRowData(rowData);
        },
        noOutputs);
}

}  // extern "C"
